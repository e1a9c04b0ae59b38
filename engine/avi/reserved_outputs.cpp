/*
 * Keeps one process-wide map from a reserved path to a private duplicate of the caller's
 * descriptor, guarded by a single mutex. A reservation's constructor duplicates the descriptor and
 * enters it, replacing and closing any descriptor already held for that path, and its destructor
 * closes and removes the entry. takeReservedOutput hands each caller a further duplicate, so the
 * registry's copy stays open until the reservation ends.
 */
#include "engine/avi/reserved_outputs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>

namespace moravel::avi {
namespace {

struct Registry {
  std::mutex mutex;
  std::map<std::string, int> descriptors;
};

Registry& registry() {
  static Registry instance;
  return instance;
}

}  // namespace

OutputReservation::OutputReservation(std::string path, int fd) : path_(std::move(path)) {
  const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  Registry& r = registry();
  const std::lock_guard<std::mutex> lock(r.mutex);
  auto [at, added] = r.descriptors.emplace(path_, own);
  if (!added) {
    if (at->second >= 0) ::close(at->second);
    at->second = own;
  }
}

OutputReservation::~OutputReservation() {
  Registry& r = registry();
  const std::lock_guard<std::mutex> lock(r.mutex);
  const auto at = r.descriptors.find(path_);
  if (at == r.descriptors.end()) return;
  if (at->second >= 0) ::close(at->second);
  r.descriptors.erase(at);
}

bool isReservedOutput(const std::string& path) {
  Registry& r = registry();
  const std::lock_guard<std::mutex> lock(r.mutex);
  return r.descriptors.count(path) != 0;
}

int takeReservedOutput(const std::string& path) {
  int fd = -1;
  {
    Registry& r = registry();
    const std::lock_guard<std::mutex> lock(r.mutex);
    const auto at = r.descriptors.find(path);
    if (at == r.descriptors.end() || at->second < 0) {
      errno = 0;
      return -1;
    }
    fd = ::fcntl(at->second, F_DUPFD_CLOEXEC, 0);
  }
  if (fd < 0) return -1;
  // A device handed in (tests stand a full disk for one) keeps its content.
  struct stat st {};
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  // Duplicates share one file offset, so this seek also rewinds the registry's descriptor.
  // ftruncate leaves the offset where it was, which is why the seek runs even after emptying.
  if ((regular && ::ftruncate(fd, 0) != 0) || ::lseek(fd, 0, SEEK_SET) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

}  // namespace moravel::avi
