// What a file handle and the streams taken from it share. The file's state lives in a core
// owned jointly (shared_ptr) by the handle and its streams, so a stream stays usable even
// when its handle has been released to zero and the file closed; the handle itself counts
// one reference per live stream while it exists.
#pragma once

#include <memory>

#include "engine/avi/avi_objects.h"

namespace moravel::avi {

class FileCore {
 public:
  virtual ~FileCore() = default;
  // The live handle of this file, or null once it has been released to zero.
  AviFileObject* handle = nullptr;
};

// A handle over a core: registers itself in the core and unregisters when it goes.
class CoreFileObject : public AviFileObject {
 protected:
  explicit CoreFileObject(std::shared_ptr<FileCore> core) : core_(std::move(core)) {
    core_->handle = this;
  }
  ~CoreFileObject() override { core_->handle = nullptr; }
  std::shared_ptr<FileCore> core_;
};

// A stream of a file: holds a reference on the file's handle while that handle exists.
class FileBoundStream : public AviStream {
 protected:
  explicit FileBoundStream(std::shared_ptr<FileCore> core) : fileCore_(std::move(core)) {
    if (fileCore_->handle) fileCore_->handle->AddRef();
  }
  ~FileBoundStream() override {
    if (fileCore_->handle) fileCore_->handle->Release();
  }

 private:
  std::shared_ptr<FileCore> fileCore_;
};

}  // namespace moravel::avi
