// Opening files for reading: the type check, and the handles of the file and its streams.
#include <algorithm>
#include <cstdint>

#include "engine/avi/audio_decoder.h"
#include "engine/avi/avi_handles.h"
#include "engine/avi/avi_reader.h"
#include "engine/avi/read_core.h"
#include "engine/base/riff_bytes.h"
#include "engine/avi/stream_format.h"

namespace moravel::avi {
namespace {

// Each stream object reads through the shared ReadCore. d_ refers into core_->streams, so the
// core_ pointer held here keeps that description alive for as long as the stream lives.
class ReadStreamObject final : public FileBoundStream {
 public:
  ReadStreamObject(std::shared_ptr<ReadCore> core, std::size_t index)
      : FileBoundStream(core), core_(std::move(core)), d_(core_->streams[index]) {}

  HRESULT Info(AVISTREAMINFO& info) const override {
    info = d_.info;
    return AVIERR_OK;
  }
  HRESULT ReadFormat(std::int32_t, void* buf, std::int32_t* size) override {
    return copyFormat(d_.format, buf, size);
  }
  HRESULT SetFormat(std::int32_t, const void*, std::int32_t) override { return AVIERR_READONLY; }
  HRESULT Read(std::int32_t start, std::int32_t samples, void* buf, std::int32_t bufSize,
               std::int32_t* bytesRead, std::int32_t* samplesRead) override {
    ByteSource& src = *core_->source;
    // The table reads only through this callback over the core's shared source.
    const ReadAt readAt = [&src](std::uint64_t offset, void* b, std::size_t n) {
      return src.readAt(offset, b, n);
    };
    // Sample numbers count from the stream's start.
    if (start < Start()) return AVIERR_BADPARAM;
    // Table positions count from zero: with dwStart 10, Read(12, ...) reads table sample 2.
    return d_.table.read(readAt, start - Start(), samples, buf, bufSize, bytesRead, samplesRead);
  }
  HRESULT Write(std::int32_t, std::int32_t, const void*, std::int32_t, std::uint32_t,
                std::int32_t*, std::int32_t*) override {
    return AVIERR_READONLY;
  }
  // Kept low enough that start + length still fits a sample number.
  std::int32_t Start() const override {
    // Example: a Length of 100 caps Start at INT32_MAX - 100, even when dwStart is larger.
    return static_cast<std::int32_t>(std::min<std::uint32_t>(d_.info.dwStart, static_cast<std::uint32_t>(INT32_MAX - Length())));
  }
  std::int32_t Length() const override { return d_.table.length(); }
  // pos is shifted by Start() just as in Read.
  bool IsKeyFrame(std::int32_t pos) const override { return d_.table.isKeyFrame(pos - Start()); }

 private:
  std::shared_ptr<ReadCore> core_;
  const ReadStreamDesc& d_;
};

class ReadFileObject final : public CoreFileObject {
 public:
  explicit ReadFileObject(std::shared_ptr<ReadCore> core) : CoreFileObject(core), core_(std::move(core)) {}

  HRESULT GetStream(AviStream** out, FOURCC type, std::int32_t index) override {
    if (out == nullptr) return AVIERR_BADPARAM;
    *out = nullptr;
    for (std::size_t s = 0; s < core_->streams.size(); ++s) {
      // A type of 0 matches every stream. index counts only streams of the asked type, so (vids,
      // 1) gives the second video stream whatever audio streams lie between.
      if (type != 0 && core_->streams[s].info.fccType != type) continue;
      if (index-- == 0) {
        *out = new ReadStreamObject(core_, s);
        return AVIERR_OK;
      }
    }
    return AVIERR_NODATA;
  }
  HRESULT CreateStream(AviStream** out, const AVISTREAMINFO&) override {
    if (out) *out = nullptr;
    return AVIERR_READONLY;
  }

 private:
  std::shared_ptr<ReadCore> core_;
};

}  // namespace

// pos > end is tested first so that end - pos cannot wrap around. failed is only ever set, never
// cleared, so the caller must start it false.
bool readChunkHeader(ByteSource& src, std::uint64_t pos, std::uint64_t end, ChunkHeader& out,
                     bool& failed) {
  if (pos > end || end - pos < 8) return false;
  std::uint8_t b[8];
  if (!src.readAt(pos, b, 8)) {
    failed = true;
    return false;
  }
  out.id = getU32(b);
  out.size = getU32(b + 4);
  return true;
}

HRESULT openMediaForReading(const std::string& path, PAVIFILE* out) {
  *out = nullptr;
  std::shared_ptr<ByteSource> src;
  const HRESULT r = FileSource::open(path, src);
  if (r != AVIERR_OK) return r;
  return openMediaForReading(std::move(src), out);
}

HRESULT probeMediaForReading(const std::string& path) {
  std::shared_ptr<ByteSource> src;
  if (const HRESULT r = FileSource::open(path, src); r != AVIERR_OK) return r;
  std::uint8_t head[4] = {};
  // Files under 4 bytes are read only as far as they go; an empty file reads nothing and is
  // refused below.
  const std::size_t have = static_cast<std::size_t>(std::min<std::uint64_t>(src->size(), 4));
  if (have > 0 && !src->readAt(0, head, have)) return AVIERR_FILEREAD;
  setAudioDecodeReason({});
  // Only an exact 4-byte "RIFF" takes this branch; a shorter file goes on to the empty check or to
  // audio probing.
  if (have == 4 && std::equal(head, head + 4, "RIFF")) {
    // A RIFF file is opened whole: only its chunk table is read.
    PAVIFILE file = nullptr;
    const HRESULT r = openMediaForReading(std::move(src), &file);
    // Only r is returned; the opened file is handed to FileHandle, which lives until this return.
    const FileHandle opened(file);
    return r;
  }
  if (have == 0) return AVIERR_BADFORMAT;
  return probeDecodedAudio(std::move(src));
}

HRESULT openMediaForReading(std::shared_ptr<ByteSource> source, PAVIFILE* out) {
  *out = nullptr;
  const std::uint64_t size = source->size();
  std::uint8_t head[12] = {};
  // Up to 12 bytes are read: "RIFF", the size and the form type.
  const std::size_t have = static_cast<std::size_t>(std::min<std::uint64_t>(size, 12));
  if (have > 0 && !source->readAt(0, head, have)) return AVIERR_FILEREAD;
  // Nothing, or a cut-off start of a RIFF file, is a damaged file; a RIFF file that is no
  // WAVE or AVI is a type we have no reader for; anything else may be compressed sound.
  const std::uint8_t riff[4] = {'R', 'I', 'F', 'F'};
  setAudioDecodeReason({});
  if (have == 0) return AVIERR_BADFORMAT;
  // Only the bytes present are compared. A 3-byte file "RIF" counts as a RIFF start and is refused
  // at the next line, while "ID3" goes to audio decoding.
  const bool isRiff = std::equal(head, head + std::min<std::size_t>(have, 4), riff);
  if (have < 12 && isRiff) return AVIERR_BADFORMAT;
  if (!isRiff) return openDecodedAudio(std::move(source), out);
  const FOURCC form = getU32(head + 8);
  auto core = std::make_shared<ReadCore>(std::move(source));
  // This stays the result for a RIFF form that is neither WAVE nor AVI.
  HRESULT r = REGDB_E_CLASSNOTREG;
  try {
    if (form == fcc("WAVE")) r = parseWave(*core);
    else if (form == fcc("AVI ")) r = parseAvi(*core);
  } catch (const std::bad_alloc&) {
    r = AVIERR_MEMORY;
  }
  // On any failure core is dropped and *out stays null.
  if (r != AVIERR_OK) return r;
  *out = new ReadFileObject(std::move(core));
  return AVIERR_OK;
}

}  // namespace moravel::avi
