/*
 * Holds one flock-locked descriptor at a time. create and hold open a file and pass the descriptor
 * to take, which owns it from then on.
 */
#include "job/run/file_hold.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace moravel::run {

namespace {

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

bool FileHold::take(int fd) {
  if (fd < 0) return false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saves errno across close so that create can report the lock failure.
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return false;
  }
  // The old hold is dropped only after the new lock succeeds, so a failed take keeps the previous
  // one.
  release();
  fd_ = fd;
  return true;
}

int FileHold::create(const std::string& path) {
  if (take(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644))) return 0;
  // Falls back to EIO so that a failure is never reported as 0.
  return errno != 0 ? errno : EIO;
}

bool FileHold::hold(const std::string& path) {
  struct stat named {};
  if (::stat(path.c_str(), &named) != 0) return false;
  struct stat held {};
  // A matching device and inode means this exact file is already locked, so no second descriptor
  // is opened.
  if (fd_ >= 0 && ::fstat(fd_, &held) == 0 && sameFile(named, held)) return true;
  // A read-only descriptor is enough for flock. O_NONBLOCK keeps the open from blocking on
  // something like a FIFO.
  return take(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
}

void FileHold::release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace moravel::run
