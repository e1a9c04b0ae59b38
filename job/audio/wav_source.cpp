/*
 * Opens the file with the engine's AVI reader, takes its first audio stream and describes its
 * samples from the stream's format, turning each failure into a runtime_error that names the file.
 * The stream's start and length are kept so that read can count frames from zero and stop at the
 * end. A stream whose sample size is not one whole frame stays open but is marked Unsupported.
 */
#include "job/audio/wav_source.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

#include "engine/avi/avi_reader.h"
#include "engine/composer/audio_file_messages.h"

namespace moravel::audio {
namespace {

// Formats are a few dozen bytes; anything far larger is no wave format.
constexpr std::int32_t kMaxFormatBytes = 0x10000;

[[noreturn]] void fail(const QString& path, std::string reason) {
  throw std::runtime_error("Soundtrack \"" + path.toStdString() + "\": " + reason);
}

// The engine's texts for a file that does not open or read say "disk error" for every cause;
// the system's reason (no such file, no permission, a folder) is what the user can act on.
std::string openFailureText(const std::string& path, avi::HRESULT code) {
  std::string text = audioFileFailureText(code, avi::lastAudioDecodeReason());
  // Only open and read failures get the system's reason; the other codes already name their cause.
  if (code != avi::AVIERR_FILEOPEN && code != avi::AVIERR_FILEREAD) return text;
  int cause = 0;
  struct stat st {};
  // A file that cannot be read gives errno (no such file, no permission); a readable folder gives
  // EISDIR.
  if (::access(path.c_str(), R_OK) != 0) {
    cause = errno;
  } else if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    cause = EISDIR;
  }
  if (cause == 0) return text;
  // The final full stop is dropped so that the reason goes inside the sentence and the sentence
  // ends after it.
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text + " (" + std::strerror(cause) + ").";
}

}  // namespace

WavSource::WavSource(const QString& path) : path_(path) {
  const std::string name = QFile::encodeName(path).toStdString();
  avi::PAVIFILE opened = nullptr;
  const avi::HRESULT result = avi::AVIFileOpenA(&opened, name, avi::OF_READ);
  if (result != avi::AVIERR_OK) fail(path, openFailureText(name, result));
  file_.reset(opened);

  avi::PAVISTREAM found = nullptr;
  if (avi::AVIFileGetStream(file_.get(), &found, avi::streamtypeAUDIO, 0) != avi::AVIERR_OK) {
    fail(path, kNoAudioStreamText);
  }
  stream_.reset(found);

  std::int32_t size = 0;
  // The first call only asks for the format's size, which is checked against 16 bytes and
  // kMaxFormatBytes before any memory is allocated.
  if (avi::AVIStreamReadFormat(stream_.get(), 0, nullptr, &size) != avi::AVIERR_OK || size < 16 ||
      size > kMaxFormatBytes) {
    fail(path, audioFileFailureText(avi::AVIERR_BADFORMAT));
  }
  std::vector<std::uint8_t> format(static_cast<std::size_t>(size));
  if (avi::AVIStreamReadFormat(stream_.get(), 0, format.data(), &size) != avi::AVIERR_OK) {
    fail(path, audioFileFailureText(avi::AVIERR_BADFORMAT));
  }
  layout_ = describeSamples(format.data(), format.size());
  // Reading counts in the stream's samples; the preview needs them to be whole frames.
  avi::AVISTREAMINFO info;
  if (avi::AVIStreamInfoA(stream_.get(), &info, sizeof info) != avi::AVIERR_OK ||
      info.dwSampleSize != static_cast<std::uint32_t>(layout_.blockAlign)) {
    layout_.encoding = SampleEncoding::Unsupported;
  }
  start_ = avi::AVIStreamStart(stream_.get());
  // A negative length from the reader counts as zero frames.
  frames_ = std::max(0, avi::AVIStreamLength(stream_.get()));
}

std::int32_t WavSource::read(std::int32_t first, std::int32_t count, std::uint8_t* buf) noexcept {
  // Requests outside the file give 0, not -1, and so does a layout with no frame size.
  if (first < 0 || count <= 0 || first >= frames_ || layout_.blockAlign <= 0) return 0;
  // Clamped to the frames left: with 1000 frames, first 990 and count 64, ten frames are read.
  count = std::min(count, frames_ - first);
  const std::int64_t bytes = std::int64_t{count} * layout_.blockAlign;
  // The byte count is worked in 64 bits because the reader takes a 32-bit buffer size; a larger
  // request counts as a failure.
  if (bytes > std::numeric_limits<std::int32_t>::max()) return -1;
  std::int32_t samplesRead = 0;
  // Frames are counted from zero here, so the stream's start is added back.
  const avi::HRESULT result = avi::AVIStreamRead(stream_.get(), start_ + first, count, buf,
                                                 static_cast<std::int32_t>(bytes), nullptr, &samplesRead);
  if (result != avi::AVIERR_OK) return -1;
  return samplesRead;
}

QString WavSource::readFailureText() const {
  return QStringLiteral("Soundtrack \"%1\": %2")
      .arg(path_, QString::fromStdString(audioFileFailureText(avi::AVIERR_FILEREAD)));
}

}  // namespace moravel::audio
