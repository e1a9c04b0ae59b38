#include "engine/composer/file_removal.h"

#include <filesystem>
#include <system_error>

namespace moravel {

bool removeFileIfPresent(const std::string& path) {
  namespace fs = std::filesystem;
  if (path.empty()) return true;
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(path, ec);
  if (ec || !fs::exists(status)) return true;
  return fs::remove(path, ec) && !ec;
}

}  // namespace moravel
