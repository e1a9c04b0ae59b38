/*
 * Reads a soundtrack's play length through the AVI file interface and divides a length among
 * pictures to get a frame time. soundtrackLengthMs opens the file, takes its first audio stream
 * and turns the stream header into milliseconds. Every failure throws RecordingError through
 * cannotRead.
 */
#include "job/run/soundtrack_fit.h"

#include <algorithm>
#include <limits>

#include "engine/avi/avi_handles.h"
#include "engine/avi/avi_reader.h"
#include "engine/composer/audio_file_messages.h"
#include "job/run/recording_run.h"

namespace moravel::run {

namespace {
[[noreturn]] void cannotRead(const std::string& path, const std::string& reason) {
  throw RecordingError("Soundtrack \"" + path + "\": " + reason);
}
}  // namespace

std::int64_t soundtrackLengthMs(const std::string& path) {
  avi::PAVIFILE opened = nullptr;
  const avi::HRESULT result = avi::AVIFileOpenA(&opened, path, avi::OF_READ);
  if (result != avi::AVIERR_OK) cannotRead(path, audioFileFailureText(result, avi::lastAudioDecodeReason()));
  const avi::FileHandle file(opened);
  avi::PAVISTREAM found = nullptr;
  if (avi::AVIFileGetStream(file.get(), &found, avi::streamtypeAUDIO, 0) != avi::AVIERR_OK) {
    cannotRead(path, kNoAudioStreamText);
  }
  const avi::StreamHandle stream(found);
  avi::AVISTREAMINFO info{};
  // A zero rate would divide by zero below, so it counts as unreadable. The product is taken in 64
  // bits; for example, 441000 blocks at scale 1 and rate 44100 give 10000 ms.
  if (avi::AVIStreamInfoA(stream.get(), &info, sizeof info) != avi::AVIERR_OK || info.dwRate == 0) {
    cannotRead(path, "the length of its sound cannot be read");
  }
  // Length in blocks, each lasting scale / rate seconds.
  return static_cast<std::int64_t>(std::uint64_t{info.dwLength} * info.dwScale * 1000 / info.dwRate);
}

std::int32_t fittedFrameTimeMs(std::int64_t lengthMs, std::size_t pictures) {
  // Zero pictures returns 1 rather than dividing by zero.
  if (pictures == 0) return 1;
  const auto count = static_cast<std::int64_t>(pictures);
  // Adding half the count rounds to the nearest value: 10000 ms over 3 pictures gives 10001 / 3 =
  // 3333. A negative length counts as 0, and the result is then raised to at least 1.
  const std::int64_t nearest = (std::max<std::int64_t>(lengthMs, 0) + count / 2) / count;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(nearest, 1, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace moravel::run
