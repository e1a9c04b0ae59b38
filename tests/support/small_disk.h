// A small file system of its own for tests that fill a disk: a tmpfs of a few megabytes
// mounted on a fresh folder of the test's, unmounted when the object goes. Mounting needs
// root; without it (or when the mount fails) mounted() is false and reason() says why.
#pragma once

#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "tests/support/test_paths.h"

namespace moravel::testing {

class SmallDisk {
 public:
  // name makes the folder unique among tests running at the same time; size as tmpfs
  // takes it ("3m").
  SmallDisk(const std::string& name, const std::string& size) {
    if (::geteuid() != 0) {
      reason_ = "mounting a small file system needs root";
      return;
    }
    path_ = scratchDir(name);
    if (::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, ("size=" + size).c_str()) != 0) {
      reason_ = "cannot mount a tmpfs on " + path_ + ": " + std::strerror(errno);
      return;
    }
    mounted_ = true;
  }
  ~SmallDisk() {
    if (mounted_ && ::umount2(path_.c_str(), 0) != 0) ::umount2(path_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  // Mounts the disk again read-only; false when that fails.
  bool makeReadOnly() {
    return mounted_ && ::mount("tmpfs", path_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
  }
  const std::string& reason() const { return reason_; }
  const std::string& path() const { return path_; }
  // Bytes still free.
  unsigned long long freeBytes() const {
    struct statvfs st {};
    return ::statvfs(path_.c_str(), &st) == 0 ? static_cast<unsigned long long>(st.f_bavail) * st.f_frsize : 0;
  }

 private:
  std::string path_;
  std::string reason_;
  bool mounted_ = false;
};

}  // namespace moravel::testing
