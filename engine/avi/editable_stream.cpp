// CreateEditableStream: a stream with the header, format and samples of another that stays
// valid after that stream and its file are released. It shares the source's reader (the
// file stays open, its samples stay on disk) instead of copying them into memory.
#include "engine/avi/avi_services.h"
#include "engine/avi/stream_format.h"

#include <vector>

namespace moravel::avi {
namespace {

class EditableStream final : public AviStream {
 public:
  EditableStream(PAVISTREAM source, const AVISTREAMINFO& info, std::vector<std::uint8_t> format)
      : source_(source), info_(info), format_(std::move(format)) {
    source_->AddRef();
  }

  HRESULT Info(AVISTREAMINFO& info) const override {
    info = info_;
    info.dwLength = static_cast<std::uint32_t>(source_->Length());
    return AVIERR_OK;
  }
  HRESULT ReadFormat(std::int32_t, void* buf, std::int32_t* size) override {
    return copyFormat(format_, buf, size);
  }
  HRESULT SetFormat(std::int32_t, const void*, std::int32_t) override { return AVIERR_READONLY; }
  HRESULT Read(std::int32_t start, std::int32_t samples, void* buf, std::int32_t bufSize,
               std::int32_t* bytesRead, std::int32_t* samplesRead) override {
    return source_->Read(start, samples, buf, bufSize, bytesRead, samplesRead);
  }
  HRESULT Write(std::int32_t, std::int32_t, const void*, std::int32_t, std::uint32_t, std::int32_t*,
                std::int32_t*) override {
    return AVIERR_READONLY;
  }
  std::int32_t Start() const override { return source_->Start(); }
  std::int32_t Length() const override { return source_->Length(); }
  bool IsKeyFrame(std::int32_t pos) const override { return source_->IsKeyFrame(pos); }

 private:
  ~EditableStream() override { source_->Release(); }
  PAVISTREAM source_;  // one reference held
  AVISTREAMINFO info_;
  std::vector<std::uint8_t> format_;
};

}  // namespace

HRESULT CreateEditableStream(PAVISTREAM* out, PAVISTREAM source) {
  if (out == nullptr) return AVIERR_BADPARAM;
  *out = nullptr;
  if (source == nullptr) return AVIERR_BADHANDLE;
  AVISTREAMINFO info;
  HRESULT r = source->Info(info);
  if (r != AVIERR_OK) return r;
  std::int32_t size = 0;
  r = source->ReadFormat(0, nullptr, &size);
  if (r != AVIERR_OK) return r;
  std::vector<std::uint8_t> format(static_cast<std::size_t>(std::max(size, 0)));
  if (size > 0 && (r = source->ReadFormat(0, format.data(), &size)) != AVIERR_OK) return r;
  *out = new EditableStream(source, info, std::move(format));
  return AVIERR_OK;
}

}  // namespace moravel::avi
