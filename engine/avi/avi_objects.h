// The objects behind the services' file and stream handles. Like the handles they stand
// for, they are reference counted: a stream holds a reference on its file, AVIFileRelease and
// AVIStreamRelease drop one, and the object deletes itself when the count reaches zero.
// Code outside the services layer holds them through the RAII wrappers of avi_handles.h.
#pragma once

#include <cstdint>

#include "engine/avi/avi_types.h"

namespace moravel::avi {

class RefCounted {
 public:
  RefCounted() = default;
  RefCounted(const RefCounted&) = delete;
  RefCounted& operator=(const RefCounted&) = delete;
  ULONG AddRef() { return ++refs_; }
  // Drops one reference; deletes the object at zero. Returns the remaining count.
  ULONG Release() {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  ULONG refCount() const { return refs_; }

 protected:
  virtual ~RefCounted() = default;

 private:
  ULONG refs_ = 1;
};

// One stream of an AVI file, or an in-memory stream (editable, compressing).
class AviStream : public RefCounted {
 public:
  virtual HRESULT Info(AVISTREAMINFO& info) const = 0;
  // Format at a position. With buf null, *size receives the format's size.
  virtual HRESULT ReadFormat(std::int32_t pos, void* buf, std::int32_t* size) = 0;
  virtual HRESULT SetFormat(std::int32_t pos, const void* format, std::int32_t size) = 0;
  // Reads `samples` samples from `start`. With buf null, reports the bytes needed.
  virtual HRESULT Read(std::int32_t start, std::int32_t samples, void* buf, std::int32_t bufSize,
                       std::int32_t* bytesRead, std::int32_t* samplesRead) = 0;
  virtual HRESULT Write(std::int32_t start, std::int32_t samples, const void* buf,
                        std::int32_t bufSize, std::uint32_t flags, std::int32_t* samplesWritten,
                        std::int32_t* bytesWritten) = 0;
  virtual std::int32_t Start() const = 0;
  virtual std::int32_t Length() const = 0;
  // True when the sample at pos is a key frame (every sample of an audio stream is).
  virtual bool IsKeyFrame(std::int32_t pos) const = 0;
};

class AviFileObject : public RefCounted {
 public:
  virtual HRESULT GetStream(AviStream** out, FOURCC type, std::int32_t index) = 0;
  virtual HRESULT CreateStream(AviStream** out, const AVISTREAMINFO& info) = 0;
};

using PAVIFILE = AviFileObject*;
using PAVISTREAM = AviStream*;

}  // namespace moravel::avi
