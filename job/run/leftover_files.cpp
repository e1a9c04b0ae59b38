#include "job/run/leftover_files.h"
#include "job/system/file_descriptor.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <functional>
#include <memory>
#include <set>

#include "job/run/partial_target.h"
#include "job/run/recording_job.h"

namespace moravel::run {

namespace {

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

// False only when the process is surely gone. A process of another user still counts as
// alive; so does one in the instant between its writer creating a file and locking it.
bool processAlive(long pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH; }

// The first bytes of an AVI file our writer began and never finished: "RIFF", any size,
// "AVI ", then the zeros that stand for the headers until the file is completed. Shorter
// files must be the start of that; an empty file is one whose bytes never left the buffer.
bool unfinishedAvi(int fd) {
  std::array<char, 16> head{};
  ssize_t got = 0;
  while (got < static_cast<ssize_t>(head.size())) {
    const ssize_t n = ::pread(fd, head.data() + got, head.size() - static_cast<std::size_t>(got), got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += n;
  }
  static const char kExpected[] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' ', 0, 0, 0, 0};
  for (ssize_t i = 0; i < got; ++i) {
    const bool sizeField = i >= 4 && i < 8;
    if (!sizeField && head[static_cast<std::size_t>(i)] != kExpected[i]) return false;
  }
  return true;
}

// Removes path when it is a regular file of ours that nobody holds locked and `isOurs`
// agrees. The lock is taken without waiting, and the name checked to still be that file
// before it goes.
bool removeUnheld(const std::string& path, const std::function<bool(int fd)>& isOurs) {
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
  if (file.get() < 0) return false;
  struct stat opened {};
  if (::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_uid != ::geteuid()) return false;
  if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) return false;
  if (!isOurs(file.get())) return false;
  struct stat named {};
  if (::lstat(path.c_str(), &named) != 0 || named.st_dev != opened.st_dev || named.st_ino != opened.st_ino) {
    return false;
  }
  return ::unlink(path.c_str()) == 0;
}

}  // namespace

std::vector<std::string> removeLeftovers(const std::string& folder) noexcept {
  std::vector<std::string> removed;
  try {
    const std::string prefix = folder.empty() ? std::string() : (folder.back() == '/' ? folder : folder + "/");
    const std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.empty() ? "." : folder.c_str()));
    if (!dir) return removed;
    std::vector<PartialName> dead;
    std::set<std::string> alive;  // targets some live process is recording
    while (const dirent* entry = ::readdir(dir.get())) {
      const std::optional<PartialName> name = parsePartialFileName(entry->d_name);
      if (!name) continue;
      if (processAlive(name->pid)) {
        alive.insert(name->targetName);
      } else {
        dead.push_back(*name);
      }
    }
    for (const PartialName& name : dead) {
      const std::string partial = prefix + partialFileName(name.targetName, name.pid);
      if (!removeUnheld(partial, [](int) { return true; })) continue;
      removed.push_back(partial);
      if (alive.count(name.targetName) != 0) continue;
      const std::string scratch = scratchNameFor(prefix + name.targetName);
      if (removeUnheld(scratch, unfinishedAvi)) removed.push_back(scratch);
    }
  } catch (...) {
    // Sweeping is a courtesy: a recording never fails for it.
  }
  return removed;
}

}  // namespace moravel::run
