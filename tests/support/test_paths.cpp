/*
 * Builds a fresh scratch folder under the build tree for each test, named after the test and the
 * process id.
 */
#include "tests/support/test_paths.h"

#include <unistd.h>

#include <filesystem>

namespace moravel::testing {

std::string scratchDir(const std::string& name) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(MORAVEL_BINARY_DIR) / "test-scratch" /
                       (name + "-" + std::to_string(::getpid()));
  // Removes anything left in the folder by an earlier run with the same process id.
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir.string();
}

}  // namespace moravel::testing
