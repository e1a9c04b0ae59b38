#include "job/project/safe_file_write.h"
#include "engine/base/file_descriptor.h"
#include "job/system/exclusive_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace moravel::project {

namespace {

// Removes the temporary file unless it was handed over by the rename.
class TemporaryFile {
 public:
  TemporaryFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
  ~TemporaryFile() {
    if (!path_.empty()) unlinkIfSame(path_, fd_.get());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  const std::string& path() const { return path_; }
  FileDescriptor& fd() { return fd_; }
  void release() { path_.clear(); }

 private:
  std::string path_;
  FileDescriptor fd_;
};

[[noreturn]] void fail(const std::string& path, const std::string& what, int error) {
  std::string message = "Cannot save \"" + path + "\": " + what;
  if (error != 0) message += std::string(": ") + std::strerror(error);
  throw std::runtime_error(message);
}

}  // namespace

void replaceFileContent(const std::string& path, std::string_view content,
                        const std::function<void()>& beforeReplace) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path target(path);
  if (fs::is_symlink(fs::symlink_status(target, ec))) {
    const fs::path resolved = fs::weakly_canonical(target, ec);
    if (!ec) target = resolved;
  }
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");

  struct stat old {};
  const bool existed = ::stat(target.c_str(), &old) == 0;
  if (existed && !S_ISREG(old.st_mode)) {
    fail(path, "it is not a regular file", 0);
  }

  // A new file beside the target under a name nobody uses; the umask applies to 0666 as for
  // any new file.
  std::string name;
  const int created = createUniqueFile(
      [&](const std::string& token) { return (folder / ("." + target.filename().string() + "." + token + ".tmp")).string(); },
      0666, name);
  if (created < 0) fail(path, "cannot create a temporary file in its folder", errno);
  TemporaryFile temp(name, created);
  FileDescriptor& fd = temp.fd();

  const char* data = content.data();
  std::size_t left = content.size();
  while (left > 0) {
    const ssize_t n = ::write(fd.get(), data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(path, "writing failed", errno);
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  if (existed) {
    if (const int failed = takeOverPermissions(fd.get(), old); failed != 0) fail(path, "cannot keep its permissions", failed);
  }
  // Flushed, the file has met every write error it will; it stays open so that a failure
  // from here on removes this file and no other.
  if (::fsync(fd.get()) != 0) fail(path, "flushing to disk failed", errno);

  if (beforeReplace) beforeReplace();

  if (::rename(temp.path().c_str(), target.c_str()) != 0) fail(path, "cannot replace the old file", errno);
  temp.release();

  // Make the rename itself durable.
  FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
}

}  // namespace moravel::project
