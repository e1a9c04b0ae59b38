// RAII owners of the services' file and stream handles. A FileHandle's close() releases the
// file until nothing holds it any more, as closing a written file needs.
#pragma once

#include <memory>

#include "engine/avi/avi_services.h"

namespace moravel::avi {

struct StreamReleaser {
  void operator()(AviStream* s) const { AVIStreamRelease(s); }
};
using StreamHandle = std::unique_ptr<AviStream, StreamReleaser>;

struct FileReleaser {
  void operator()(AviFileObject* f) const { AVIFileRelease(f); }
};
using FileHandle = std::unique_ptr<AviFileObject, FileReleaser>;

}  // namespace moravel::avi
