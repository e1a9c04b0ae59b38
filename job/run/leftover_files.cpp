#include "job/run/leftover_files.h"
#include "engine/base/file_descriptor.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "job/run/partial_target.h"
#include "job/system/exclusive_file.h"

namespace moravel::run {

namespace {

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

// Removes path when it is a regular file of ours that nobody holds locked. The lock is taken
// without waiting, and the name checked to still be that file before it goes.
bool removeUnheld(const std::string& path) {
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
  if (file.get() < 0) return false;
  struct stat opened {};
  if (::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_uid != ::geteuid()) return false;
  if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) return false;
  return unlinkIfSame(path, file.get());
}

}  // namespace

std::vector<std::string> removeLeftovers(const std::string& folder) noexcept {
  std::vector<std::string> removed;
  try {
    const std::string prefix = folder.empty() ? std::string() : (folder.back() == '/' ? folder : folder + "/");
    const std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.empty() ? "." : folder.c_str()));
    if (!dir) return removed;
    std::vector<std::string> candidates;
    while (const dirent* entry = ::readdir(dir.get())) {
      const std::optional<TemporaryName> name = parseTemporaryFileName(entry->d_name);
      // The process id in the name decides nothing: after a crash it may belong to another
      // process by now. The lock alone tells a live recording.
      if (name) candidates.push_back(entry->d_name);
    }
    for (const std::string& name : candidates) {
      if (removeUnheld(prefix + name)) removed.push_back(prefix + name);
    }
  } catch (...) {
    // Sweeping is a courtesy: a recording never fails for it.
  }
  return removed;
}

}  // namespace moravel::run
