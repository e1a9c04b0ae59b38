// An exclusive advisory lock (flock) held on a file for as long as a recording needs it, so
// that another recorder sweeping the folder for leftovers of killed runs knows the file is
// alive. The lock goes with the process: one killed leaves its files unlocked.
#pragma once

#include <string>

namespace moravel::run {

class FileHold {
 public:
  FileHold() = default;
  ~FileHold() { release(); }
  FileHold(const FileHold&) = delete;
  FileHold& operator=(const FileHold&) = delete;

  // Creates path when it is missing and locks it. Returns 0 or the errno of the failure.
  int create(const std::string& path);
  // Locks the file path names now, unless it is the one already held (the writer may have
  // replaced it by a new file of the same name). False when it cannot be locked.
  bool hold(const std::string& path);
  void release();
  bool holding() const { return fd_ >= 0; }

 private:
  bool take(int fd);
  int fd_ = -1;
};

}  // namespace moravel::run
