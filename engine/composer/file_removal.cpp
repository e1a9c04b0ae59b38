#include "engine/composer/file_removal.h"

#include <filesystem>

#include "engine/avi/reserved_outputs.h"
#include <system_error>

namespace moravel {

bool removeFileIfPresent(const std::string& path) {
  namespace fs = std::filesystem;
  if (path.empty()) return true;
  // A reserved file is made afresh in place when the writer creates it; it is never deleted.
  if (avi::isReservedOutput(path)) return true;
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(path, ec);
  if (ec || !fs::exists(status)) return true;
  return fs::remove(path, ec) && !ec;
}

}  // namespace moravel
