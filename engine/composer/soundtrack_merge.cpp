#include "engine/composer/soundtrack_merge.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <source_location>
#include <string>

#include "engine/avi/avi_reader.h"
#include "engine/composer/audio_file_messages.h"
#include "engine/composer/silence.h"

namespace moravel {

namespace {

// A WAVE block align is a 16-bit field: no sample of a clip can be larger.
constexpr std::uint32_t kMaxSampleBytes = 0xFFFF;
// Formats are a few dozen bytes; anything far larger is not a wave format.
constexpr std::int32_t kMaxFormatBytes = 0x10000;
// Clip samples are copied in blocks of about one second, at most this many bytes.
constexpr std::int64_t kMaxCopyBlockBytes = 1 << 20;
constexpr std::int64_t kMaxPosition = std::numeric_limits<std::int32_t>::max();

std::string sourcePosition(const std::source_location& where) {
  std::string file = where.file_name();
  const std::size_t at = file.rfind("engine/");
  if (at != std::string::npos) file.erase(0, at);
  return " (" + file + ", line " + std::to_string(where.line()) + ")";
}

// Fails with text, the code and what it means; systemError, when not 0, is the system's
// reason for a file that cannot be opened.
void check(avi::HRESULT result, const char* text, int systemError,
           const std::source_location where = std::source_location::current()) {
  if (result == avi::AVIERR_OK) return;
  const std::string reason = result == avi::AVIERR_FILEOPEN && systemError != 0 ? std::strerror(systemError)
                                                                                 : avi::resultReason(result);
  throw AssertionFailure(text + avi::hex8(result) + ": " + reason + sourcePosition(where));
}

void check(avi::HRESULT result, const char* text, const std::source_location where = std::source_location::current()) {
  check(result, text, 0, where);
}

struct Clip {
  avi::FileHandle file;
  avi::StreamHandle stream;  // released before the file
  avi::AVISTREAMINFO info{};
  std::vector<std::uint8_t> format;
  avi::WAVEFORMATEX wave{};
};

void openClip(const std::string& path, Clip& clip) {
  avi::PAVIFILE file = nullptr;
  errno = 0;
  const avi::HRESULT opened = avi::AVIFileOpenA(&file, path, avi::OF_READ);
  const int openError = errno;
  // Compressed sound that does not decode: the decoder's reason, with the file's name.
  if (opened != avi::AVIERR_OK && !avi::lastAudioDecodeReason().empty()) {
    throw EngineError(undecodableSoundtrackText(path, avi::lastAudioDecodeReason()));
  }
  check(opened, "FileOpen failed. Err: $", openError);
  clip.file.reset(file);
  avi::PAVISTREAM stream = nullptr;
  check(avi::AVIFileGetStream(file, &stream, avi::streamtypeAUDIO, 0), "GetStream failed. Err: $");
  clip.stream.reset(stream);
  check(avi::AVIStreamInfoA(stream, &clip.info, sizeof clip.info), "StreamInfo failed. Err: $");
}

void readFormat(Clip& clip) {
  std::int32_t size = 0;
  check(avi::AVIStreamReadFormat(clip.stream.get(), 0, nullptr, &size), "ReadFormat failed. Err: $");
  if (size < 16 || size > kMaxFormatBytes) check(avi::AVIERR_BADFORMAT, "ReadFormat failed. Err: $");
  clip.format.assign(static_cast<std::size_t>(size), 0);
  check(avi::AVIStreamReadFormat(clip.stream.get(), 0, clip.format.data(), &size), "ReadFormat failed. Err: $");
  std::memcpy(&clip.wave, clip.format.data(),
              std::min(sizeof clip.wave, static_cast<std::size_t>(std::max(size, 0))));
}

bool sameHeader(const avi::AVISTREAMINFO& a, const avi::AVISTREAMINFO& b) {
  return a.fccType == b.fccType && a.dwScale == b.dwScale && a.dwRate == b.dwRate &&
         a.dwSampleSize == b.dwSampleSize;
}

std::int64_t samplePosition(std::int32_t startMs, double rate) {
  return static_cast<std::int64_t>(std::trunc(startMs * (0.001 * rate)));
}

void writeSamples(avi::PAVISTREAM output, std::int64_t pos, std::int64_t samples, const std::uint8_t* data,
                  std::int64_t bytes) {
  if (pos + samples > kMaxPosition) check(avi::AVIERR_BADSIZE, "StreamWrite failed. Err: $");
  check(avi::AVIStreamWrite(output, static_cast<std::int32_t>(pos), static_cast<std::int32_t>(samples), data,
                            static_cast<std::int32_t>(bytes), avi::AVIIF_KEYFRAME, nullptr, nullptr),
        "StreamWrite failed. Err: $");
}

// Fills samples pos .. start-1 with copies of the silence block, 16 sample frames a write.
// Returns the new position; unchanged when the table has no block for the format.
std::int64_t writeSilence(avi::PAVISTREAM output, const avi::WAVEFORMATEX& wave, std::uint32_t sampleSize,
                          std::int64_t pos, std::int64_t start) {
  const auto block = FindSilenceBlock(wave);
  if (!block) return pos;
  std::vector<std::uint8_t> buffer(std::max<std::size_t>(sampleSize, block->size()));
  for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = (*block)[i % block->size()];
  const auto n = static_cast<std::int64_t>(buffer.size() / sampleSize);
  std::int64_t c = pos;
  while (c + n < start) {
    writeSamples(output, c, n, buffer.data(), n * sampleSize);
    c += n;
  }
  if (start - c > 0) writeSamples(output, c, start - c, buffer.data(), (start - c) * sampleSize);
  return start;
}

// Copies len samples of the clip, from its stream's own start, to the output at pos, one
// bounded block at a time. Returns the new position.
std::int64_t copySamples(const Clip& clip, avi::PAVISTREAM output, std::int64_t pos, std::int64_t len,
                         double rate) {
  const std::uint32_t sampleSize = clip.info.dwSampleSize;
  const std::int64_t perSecond = std::max<std::int64_t>(1, std::llround(rate));
  const std::int64_t blockSamples = std::max<std::int64_t>(1, std::min(perSecond, kMaxCopyBlockBytes / sampleSize));
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(blockSamples * sampleSize));
  const std::int64_t from = avi::AVIStreamStart(clip.stream.get());
  std::int64_t done = 0;
  while (done < len) {
    const std::int64_t want = std::min(blockSamples, len - done);
    std::int32_t bytesRead = 0;
    std::int32_t samplesRead = 0;
    check(avi::AVIStreamRead(clip.stream.get(), static_cast<std::int32_t>(from + done),
                             static_cast<std::int32_t>(want), buffer.data(),
                             static_cast<std::int32_t>(buffer.size()), &bytesRead, &samplesRead),
          "StreamRead failed. Err: $");
    if (samplesRead <= 0) break;  // the clip's data ends early
    writeSamples(output, pos, samplesRead, buffer.data(), bytesRead);
    pos += samplesRead;
    done += samplesRead;
  }
  return pos;
}

}  // namespace

void mergeSoundClips(avi::PAVIFILE target, std::vector<SoundClip> clips) {
  std::stable_sort(clips.begin(), clips.end(),
                   [](const SoundClip& a, const SoundClip& b) { return a.startMs < b.startMs; });
  avi::StreamHandle output;
  avi::AVISTREAMINFO outHeader{};
  avi::WAVEFORMATEX outWave{};
  std::int64_t pos = 0;
  for (std::size_t i = 0; i < clips.size(); ++i) {
    const bool first = i == 0;
    Clip clip;
    openClip(clips[i].path, clip);
    if (!first && !sameHeader(clip.info, outHeader)) continue;
    readFormat(clip);
    if (!first && (clip.wave.nChannels != outWave.nChannels || clip.wave.wBitsPerSample != outWave.wBitsPerSample)) {
      continue;
    }
    if (first) {
      // Positions and buffers are counted in whole samples of a fixed size.
      if (clip.info.dwSampleSize == 0 || clip.info.dwSampleSize > kMaxSampleBytes || clip.info.dwScale == 0 ||
          clip.info.dwRate == 0) {
        throw EngineError("The soundtrack " + clips[i].path +
                          " cannot be used: its audio has no fixed sample size or no sample rate");
      }
    }
    const double rate = static_cast<double>(clip.info.dwRate) / clip.info.dwScale;
    const std::int64_t start = samplePosition(clips[i].startMs, rate);

    if (first) {
      outHeader = clip.info;
      outHeader.dwStart = 0;
      outHeader.dwLength = 0;
      avi::PAVISTREAM created = nullptr;
      check(avi::AVIFileCreateStreamA(target, &created, outHeader), "CreateStream failed. Err: $");
      output.reset(created);
      check(avi::AVIStreamSetFormat(output.get(), 0, clip.format.data(), static_cast<std::int32_t>(clip.format.size())),
            "SetFormat failed. Err: $");
      outWave = clip.wave;
    }

    if (start > pos) pos = writeSilence(output.get(), outWave, outHeader.dwSampleSize, pos, start);

    std::int64_t len = std::max<std::int32_t>(0, avi::AVIStreamLength(clip.stream.get()));
    if (i + 1 < clips.size()) {
      const std::int64_t next = samplePosition(clips[i + 1].startMs, rate);
      if (next < start + len) len = std::max<std::int64_t>(0, next - start);
    }
    pos = copySamples(clip, output.get(), pos, len, rate);
  }
}

void TAviComposer::MergeSoundtrack() {
  if (SoundClips_.empty() && !WavFileName_.empty()) AddSoundClip(WavFileName_, 0);
  if (SoundClips_.empty()) return;
  mergeSoundClips(AviFile_.get(), SoundClips_);
}

}  // namespace moravel
