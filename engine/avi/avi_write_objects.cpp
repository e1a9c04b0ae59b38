// The handle of a file opened for writing and the handles of its streams.
#include "engine/avi/avi_writer.h"
#include "engine/avi/stream_format.h"

namespace moravel::avi {
namespace {

// Handle of one stream of a file being written; each call goes to the shared writer with the
// stream's index, and the shared pointer keeps the writer alive as long as the handle exists.
class WriteStreamObject final : public FileBoundStream {
 public:
  WriteStreamObject(std::shared_ptr<AviWriter> w, std::size_t index)
      : FileBoundStream(w), w_(std::move(w)), index_(index) {}

  HRESULT Info(AVISTREAMINFO& info) const override {
    info = w_->info(index_);
    return AVIERR_OK;
  }
  // The position argument is ignored: a stream being written has a single format.
  HRESULT ReadFormat(std::int32_t, void* buf, std::int32_t* size) override {
    return copyFormat(w_->format(index_), buf, size);
  }
  HRESULT SetFormat(std::int32_t, const void* format, std::int32_t size) override {
    return w_->setFormat(index_, format, size);
  }
  HRESULT Read(std::int32_t start, std::int32_t samples, void* buf, std::int32_t bufSize,
               std::int32_t* bytesRead, std::int32_t* samplesRead) override {
    return w_->read(index_, start, samples, buf, bufSize, bytesRead, samplesRead);
  }
  HRESULT Write(std::int32_t, std::int32_t samples, const void* buf, std::int32_t bufSize,
                std::uint32_t flags, std::int32_t* samplesWritten,
                std::int32_t* bytesWritten) override {
    // Samples are appended: the services write each stream front to back.
    return w_->write(index_, buf, bufSize, flags, samples, samplesWritten, bytesWritten);
  }
  // A stream being written always begins at sample 0, and its length counts what has been written
  // so far.
  std::int32_t Start() const override { return 0; }
  std::int32_t Length() const override { return w_->length(index_); }
  bool IsKeyFrame(std::int32_t pos) const override { return w_->isKeyFrame(index_, pos); }

 private:
  std::shared_ptr<AviWriter> w_;
  std::size_t index_;
};

class WriteFileObject final : public CoreFileObject {
 public:
  explicit WriteFileObject(std::shared_ptr<AviWriter> w) : CoreFileObject(w), w_(std::move(w)) {}
  // Destroying the file handle finishes the file, completing its indexes and headers; a later
  // finish by the writer itself has no further effect.
  ~WriteFileObject() override { w_->finish(); }

  // A type of 0 matches every stream, and index counts only among the matching ones, so type auds
  // with index 1 picks the second audio stream; past the last match the result is AVIERR_NODATA
  // with *out null.
  HRESULT GetStream(AviStream** out, FOURCC type, std::int32_t index) override {
    if (out == nullptr) return AVIERR_BADPARAM;
    *out = nullptr;
    for (std::size_t s = 0; s < w_->streamCount(); ++s) {
      if (type != 0 && w_->streamType(s) != type) continue;
      if (index-- == 0) {
        *out = new WriteStreamObject(w_, s);
        return AVIERR_OK;
      }
    }
    return AVIERR_NODATA;
  }
  HRESULT CreateStream(AviStream** out, const AVISTREAMINFO& info) override {
    if (out == nullptr) return AVIERR_BADPARAM;
    *out = nullptr;
    std::size_t index = 0;
    // The writer refuses a stream once finished, past 99 streams, or when its headers no longer
    // fit the reserved room; that code is passed on.
    const HRESULT r = w_->addStream(info, index);
    if (r != AVIERR_OK) return r;
    *out = new WriteStreamObject(w_, index);
    return AVIERR_OK;
  }
  const std::shared_ptr<AviWriter>& writer() const { return w_; }

 private:
  std::shared_ptr<AviWriter> w_;
};

}  // namespace

HRESULT openAviForWriting(const std::string& path, PAVIFILE* out) {
  std::shared_ptr<AviWriter> w;
  const HRESULT r = AviWriter::create(path, w);
  if (r != AVIERR_OK) return r;
  *out = new WriteFileObject(std::move(w));
  return AVIERR_OK;
}

// Gives null for any handle that openAviForWriting did not make.
std::shared_ptr<AviWriter> writerOf(PAVIFILE file) {
  const auto* f = dynamic_cast<const WriteFileObject*>(file);
  return f ? f->writer() : nullptr;
}

}  // namespace moravel::avi
