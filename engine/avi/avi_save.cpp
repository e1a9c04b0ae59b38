// AVISaveV: writes streams into a new file, compressing those that have options, with the
// sound interleaved into the video: before each frame, the sound that plays during it, in
// whole blocks, so a player reading the file front to back never runs dry.
#include <algorithm>
#include <vector>

#include "engine/avi/avi_handles.h"
#include "engine/avi/avi_services.h"
#include "engine/avi/avi_writer.h"

namespace moravel::avi {
namespace {

struct SaveStream {
  PAVISTREAM source = nullptr;
  StreamHandle target;  // what samples are written into: the file's stream or a compressor
  AVISTREAMINFO info;
  std::int32_t next = 0;  // next source sample to copy
  std::int32_t end = 0;
};

// Reports progress; false when the callback asks to stop.
class Progress {
 public:
  explicit Progress(const AVISAVECALLBACK& callback) : callback_(callback) {}
  bool report(std::int64_t done, std::int64_t total) {
    const auto percent = static_cast<std::int32_t>(total > 0 ? std::min<std::int64_t>(100, done * 100 / total) : 100);
    if (percent == last_) return true;
    last_ = percent;
    return !callback_ || callback_(percent) == AVIERR_OK;
  }

 private:
  const AVISAVECALLBACK& callback_;
  std::int32_t last_ = -1;
};

HRESULT copySamples(SaveStream& s, std::int32_t upTo, std::vector<std::uint8_t>& buffer) {
  upTo = std::min(upTo, s.end);
  while (s.next < upTo) {
    // Streams without a sample size (frames) go one sample per chunk; sound in pieces of at
    // most a second.
    std::int32_t count = 1;
    if (s.info.dwSampleSize != 0) {
      const std::int64_t perSecond = std::max<std::int64_t>(1, std::int64_t{s.info.dwRate} / std::max<std::uint32_t>(1, s.info.dwScale));
      count = static_cast<std::int32_t>(std::min<std::int64_t>(upTo - s.next, perSecond));
    }
    std::int32_t need = 0;
    HRESULT r = AVIStreamRead(s.source, s.next, count, nullptr, 0, &need, nullptr);
    if (r != AVIERR_OK) return r;
    buffer.resize(static_cast<std::size_t>(std::max(need, 1)));
    std::int32_t bytes = 0, samples = 0;
    r = AVIStreamRead(s.source, s.next, count, buffer.data(), need, &bytes, &samples);
    if (r != AVIERR_OK) return r;
    if (samples <= 0) return AVIERR_FILEREAD;
    const std::uint32_t flags = s.source->IsKeyFrame(s.next) ? AVIIF_KEYFRAME : 0;
    r = AVIStreamWrite(s.target.get(), s.next - s.source->Start(), samples, buffer.data(), bytes, flags,
                       nullptr, nullptr);
    if (r != AVIERR_OK) return r;
    s.next += samples;
  }
  return AVIERR_OK;
}

HRESULT prepare(PAVIFILE file, PAVISTREAM source, const AVICOMPRESSOPTIONS* options, SaveStream& s) {
  s.source = source;
  HRESULT r = AVIStreamInfoA(source, &s.info, sizeof s.info);
  if (r != AVIERR_OK) return r;
  s.next = AVIStreamStart(source);
  s.end = s.next + AVIStreamLength(source);
  std::int32_t size = 0;
  if ((r = AVIStreamReadFormat(source, 0, nullptr, &size)) != AVIERR_OK) return r;
  std::vector<std::uint8_t> format(static_cast<std::size_t>(std::max(size, 0)));
  if (size > 0 && (r = AVIStreamReadFormat(source, 0, format.data(), &size)) != AVIERR_OK) return r;

  AVISTREAMINFO header = s.info;
  header.dwStart = 0;
  header.dwLength = 0;
  header.dwSuggestedBufferSize = 0;
  PAVISTREAM created = nullptr;
  if ((r = AVIFileCreateStreamA(file, &created, header)) != AVIERR_OK) return r;
  s.target.reset(created);
  if (options != nullptr && options->fccHandler != 0 && s.info.fccType == streamtypeVIDEO) {
    PAVISTREAM compressing = nullptr;
    if ((r = AVIMakeCompressedStream(&compressing, created, options)) != AVIERR_OK) return r;
    s.target.reset(compressing);
  }
  return AVIStreamSetFormat(s.target.get(), 0, format.data(), static_cast<std::int32_t>(format.size()));
}

// Hands the file's write error number to the caller when it goes out of scope.
class WriteErrorReport {
 public:
  WriteErrorReport(PAVIFILE file, int* out) : file_(file), out_(out) {}
  ~WriteErrorReport() {
    if (out_) *out_ = AVIFileWriteErrorNumber(file_);
  }
  WriteErrorReport(const WriteErrorReport&) = delete;
  WriteErrorReport& operator=(const WriteErrorReport&) = delete;

 private:
  PAVIFILE file_;
  int* out_;
};

}  // namespace

HRESULT AVISaveV(const std::string& path, const void*, const AVISAVECALLBACK& callback, std::int32_t count,
                 PAVISTREAM* streams, AVICOMPRESSOPTIONS* const* options, int* writeErrorNumber) {
  if (writeErrorNumber) *writeErrorNumber = 0;
  if (count <= 0 || streams == nullptr) return AVIERR_BADPARAM;
  for (std::int32_t i = 0; i < count; ++i) {
    if (streams[i] == nullptr) return AVIERR_BADHANDLE;
  }
  PAVIFILE opened = nullptr;
  HRESULT r = AVIFileOpenA(&opened, path, OF_CREATE | OF_WRITE);
  if (r != AVIERR_OK) return r;
  FileHandle file(opened);
  // However the save ends, the caller learns why a write into the new file failed.
  const WriteErrorReport report{opened, writeErrorNumber};

  std::vector<SaveStream> saves(static_cast<std::size_t>(count));
  SaveStream* video = nullptr;
  for (std::int32_t i = 0; i < count; ++i) {
    SaveStream& s = saves[static_cast<std::size_t>(i)];
    if ((r = prepare(opened, streams[i], options ? options[i] : nullptr, s)) != AVIERR_OK) return r;
    if (video == nullptr && s.info.fccType == streamtypeVIDEO) video = &s;
  }
  const auto others = [&](auto f) {
    for (SaveStream& s : saves) {
      if (&s != video) f(s);
    }
  };

  Progress progress(callback);
  std::vector<std::uint8_t> buffer;
  if (!progress.report(0, 1)) return AVIERR_USERABORT;
  if (video != nullptr) {
    bool interleaved = false;
    const std::int32_t first = video->next;
    const std::int64_t frames = video->end - first;
    for (std::int32_t f = first; f < video->end; ++f) {
      // Sound up to the end of this frame's display time, counted exactly.
      const auto shown = static_cast<unsigned __int128>(f - first + 1) * video->info.dwScale;
      others([&](SaveStream& s) {
        if (r != AVIERR_OK || s.info.fccType != streamtypeAUDIO) return;
        const unsigned __int128 due = shown * s.info.dwRate /
            (static_cast<unsigned __int128>(video->info.dwRate) * std::max<std::uint32_t>(1, s.info.dwScale));
        const auto upTo = static_cast<std::int32_t>(
            std::min<unsigned __int128>(static_cast<unsigned __int128>(s.end), AVIStreamStart(s.source) + due));
        interleaved = interleaved || upTo > s.next;
        r = copySamples(s, upTo, buffer);
      });
      if (r != AVIERR_OK) return r;
      if ((r = copySamples(*video, f + 1, buffer)) != AVIERR_OK) return r;
      if (!progress.report(f - first + 1, frames)) return AVIERR_USERABORT;
    }
    if (interleaved) writerOf(opened)->setInterleaved();
  }
  // What is left: sound longer than the video, and streams that are not interleaved.
  others([&](SaveStream& s) {
    if (r == AVIERR_OK) r = copySamples(s, s.end, buffer);
  });
  if (r != AVIERR_OK) return r;
  if (!progress.report(1, 1)) return AVIERR_USERABORT;
  saves.clear();  // release the streams before the file
  return AVIFileEndWriting(opened);
}

}  // namespace moravel::avi
