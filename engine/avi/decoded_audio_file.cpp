// A compressed sound file opened for reading shows one PCM audio stream, decoded on demand:
// reads that go forward keep the decoder where it is; one that goes back starts it anew.
// Opening decodes the whole file once to learn its exact length (and to refuse a damaged
// file before anything is recorded); only one decoded frame is held at any time.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "engine/avi/audio_decoder.h"
#include "engine/avi/avi_reader.h"
#include "engine/avi/file_core.h"
#include "engine/avi/stream_format.h"
#include "engine/media_module/media_module.h"

namespace moravel::avi {
namespace {

// Most sample frames a stream may have: positions are 32-bit.
constexpr std::int64_t kMaxFrames = INT32_MAX;

thread_local std::string g_lastReason;

struct DecodedCore : FileCore {
  std::shared_ptr<ByteSource> source;
  AVISTREAMINFO info{};
  std::vector<std::uint8_t> format;
  std::mutex lock;  // one reader at a time moves the decoder
  std::unique_ptr<AudioDecoder> decoder;
  std::int64_t position = 0;  // the decoder's next sample frame
};

class DecodedStream final : public FileBoundStream {
 public:
  explicit DecodedStream(std::shared_ptr<DecodedCore> core) : FileBoundStream(core), core_(std::move(core)) {}

  HRESULT Info(AVISTREAMINFO& info) const override {
    info = core_->info;
    return AVIERR_OK;
  }
  HRESULT ReadFormat(std::int32_t, void* buf, std::int32_t* size) override { return copyFormat(core_->format, buf, size); }
  HRESULT SetFormat(std::int32_t, const void*, std::int32_t) override { return AVIERR_READONLY; }
  HRESULT Read(std::int32_t start, std::int32_t samples, void* buf, std::int32_t bufSize, std::int32_t* bytesRead,
               std::int32_t* samplesRead) override {
    if (bytesRead) *bytesRead = 0;
    if (samplesRead) *samplesRead = 0;
    if (start < 0 || samples < 0 || bufSize < 0) return AVIERR_BADPARAM;
    const std::int32_t length = Length();
    if (start >= length || samples == 0) return start > length ? AVIERR_NODATA : AVIERR_OK;
    const std::int32_t block = static_cast<std::int32_t>(core_->info.dwSampleSize);
    samples = std::min(samples, length - start);
    if (buf == nullptr) {
      if (bytesRead) *bytesRead = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{samples} * block, INT32_MAX));
      if (samplesRead) *samplesRead = samples;
      return AVIERR_OK;
    }
    samples = std::min(samples, bufSize / block);
    if (samples == 0) return AVIERR_BUFFERTOOSMALL;
    const std::lock_guard<std::mutex> hold(core_->lock);
    try {
      if (!core_->decoder || start < core_->position) {
        core_->decoder = openAudioDecoder(core_->source);
        core_->position = 0;
      }
      // Forward to start, decoding what lies between.
      while (core_->position < start) {
        const std::int64_t skipped = core_->decoder->read(nullptr, start - core_->position);
        if (skipped == 0) return AVIERR_FILEREAD;  // the sound ended sooner than it did when opened
        core_->position += skipped;
      }
      const std::int64_t got = core_->decoder->read(static_cast<std::int16_t*>(buf), samples);
      core_->position += got;
      if (got == 0) return AVIERR_FILEREAD;
      if (bytesRead) *bytesRead = static_cast<std::int32_t>(got * block);
      if (samplesRead) *samplesRead = static_cast<std::int32_t>(got);
      return AVIERR_OK;
    } catch (const AudioDecodeError& e) {
      core_->decoder.reset();
      g_lastReason = e.what();
      return AVIERR_FILEREAD;
    } catch (const std::bad_alloc&) {
      core_->decoder.reset();
      return AVIERR_MEMORY;
    }
  }
  HRESULT Write(std::int32_t, std::int32_t, const void*, std::int32_t, std::uint32_t, std::int32_t*, std::int32_t*) override {
    return AVIERR_READONLY;
  }
  std::int32_t Start() const override { return 0; }
  std::int32_t Length() const override { return static_cast<std::int32_t>(core_->info.dwLength); }
  bool IsKeyFrame(std::int32_t) const override { return true; }

 private:
  std::shared_ptr<DecodedCore> core_;
};

class DecodedFile final : public CoreFileObject {
 public:
  explicit DecodedFile(std::shared_ptr<DecodedCore> core) : CoreFileObject(core), core_(std::move(core)) {}
  HRESULT GetStream(AviStream** out, FOURCC type, std::int32_t index) override {
    if (out == nullptr) return AVIERR_BADPARAM;
    *out = nullptr;
    if ((type != 0 && type != streamtypeAUDIO) || index != 0) return AVIERR_NODATA;
    *out = new DecodedStream(core_);
    return AVIERR_OK;
  }
  HRESULT CreateStream(AviStream** out, const AVISTREAMINFO&) override {
    if (out) *out = nullptr;
    return AVIERR_READONLY;
  }

 private:
  std::shared_ptr<DecodedCore> core_;
};

}  // namespace

std::unique_ptr<AudioDecoder> openAudioDecoder(std::shared_ptr<ByteSource> source) {
  const media::MediaModule* module = media::mediaModule();
  if (module == nullptr) throw AudioDecodeError(media::mediaModuleProblem(), false);
  return module->openAudioDecoder(std::move(source));
}

const std::string& lastAudioDecodeReason() { return g_lastReason; }
void setAudioDecodeReason(std::string reason) { g_lastReason = std::move(reason); }

HRESULT openDecodedAudio(std::shared_ptr<ByteSource> source, PAVIFILE* out) {
  *out = nullptr;
  g_lastReason.clear();
  auto core = std::make_shared<DecodedCore>();
  core->source = std::move(source);
  try {
    const std::unique_ptr<AudioDecoder> opened = openAudioDecoder(core->source);
    AudioDecoder& decoder = *opened;
    // The exact length: everything decoded once, in pieces of a second.
    std::int64_t frames = 0;
    std::vector<std::int16_t> scratch(static_cast<std::size_t>(decoder.rate()) * decoder.channels());
    for (std::int64_t n; (n = decoder.read(scratch.data(), decoder.rate())) > 0;) {
      frames += n;
      if (frames > kMaxFrames) throw AudioDecodeError("the sound is too long", false);
    }
    // A file cut short decodes without error up to its cut; the length it states tells. The
    // allowance covers encoder delay and padding, which some formats count in that length.
    const std::int64_t declared = decoder.declaredFrames();
    if (declared > 0 && frames + std::max<std::int64_t>(decoder.rate() / 10, 4096) < declared) {
      char text[160];
      std::snprintf(text, sizeof text, "the file ends early: %.3f s of its %.3f s of sound are there (truncated?)",
                    static_cast<double>(frames) / decoder.rate(), static_cast<double>(declared) / decoder.rate());
      throw AudioDecodeError(text, false);
    }
    WAVEFORMATEX wave;
    wave.wFormatTag = WAVE_FORMAT_PCM;
    wave.nChannels = static_cast<std::uint16_t>(decoder.channels());
    wave.nSamplesPerSec = static_cast<std::uint32_t>(decoder.rate());
    wave.nBlockAlign = static_cast<std::uint16_t>(2 * decoder.channels());
    wave.nAvgBytesPerSec = wave.nSamplesPerSec * wave.nBlockAlign;
    wave.wBitsPerSample = 16;
    wave.cbSize = 0;
    core->format.resize(sizeof wave);
    std::memcpy(core->format.data(), &wave, sizeof wave);
    AVISTREAMINFO& info = core->info;
    info.fccType = streamtypeAUDIO;
    info.dwScale = wave.nBlockAlign;
    info.dwRate = wave.nAvgBytesPerSec;
    info.dwSampleSize = wave.nBlockAlign;
    info.dwLength = static_cast<std::uint32_t>(frames);
    info.dwQuality = 0xFFFFFFFFu;
    info.dwSuggestedBufferSize = wave.nAvgBytesPerSec;
  } catch (const AudioDecodeError& e) {
    // Bytes that are no sound at all keep the plain message; a damaged file says why.
    if (!e.notSound) g_lastReason = e.what();
    return e.notSound ? REGDB_E_CLASSNOTREG : AVIERR_BADFORMAT;
  } catch (const std::bad_alloc&) {
    return AVIERR_MEMORY;
  }
  *out = new DecodedFile(std::move(core));
  return AVIERR_OK;
}

HRESULT probeDecodedAudio(std::shared_ptr<ByteSource> source) {
  g_lastReason.clear();
  try {
    openAudioDecoder(std::move(source));
  } catch (const AudioDecodeError& e) {
    if (!e.notSound) g_lastReason = e.what();
    return e.notSound ? REGDB_E_CLASSNOTREG : AVIERR_BADFORMAT;
  } catch (const std::bad_alloc&) {
    return AVIERR_MEMORY;
  }
  return AVIERR_OK;
}

}  // namespace moravel::avi
