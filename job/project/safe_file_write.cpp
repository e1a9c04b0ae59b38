#include "job/project/safe_file_write.h"
#include "job/system/file_descriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <cstdio>
#include <random>

namespace moravel::project {

namespace {

// Removes the temporary file unless it was handed over by the rename.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
  ~TemporaryFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  const std::string& path() const { return path_; }
  void release() { path_.clear(); }

 private:
  std::string path_;
};

[[noreturn]] void fail(const std::string& path, const std::string& what, int error) {
  std::string message = "Cannot save \"" + path + "\": " + what;
  if (error != 0) message += std::string(": ") + std::strerror(error);
  throw std::runtime_error(message);
}

// Creates a new file beside the target under a name nobody uses; the umask applies to 0666
// as for any new file.
int createTemporary(const std::filesystem::path& folder, const std::string& base, std::string& name) {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x", static_cast<unsigned>(random()));
    name = (folder / ("." + base + suffix + ".tmp")).string();
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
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

  std::string name;
  FileDescriptor fd(createTemporary(folder, target.filename().string(), name));
  if (fd.get() < 0) fail(path, "cannot create a temporary file in its folder", errno);
  TemporaryFile temp(name);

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
  if (existed && ::fchmod(fd.get(), old.st_mode & 07777) != 0) fail(path, "cannot keep its permissions", errno);
  if (::fsync(fd.get()) != 0) fail(path, "flushing to disk failed", errno);
  if (!fd.reset()) fail(path, "closing failed", errno);

  if (beforeReplace) beforeReplace();

  if (::rename(temp.path().c_str(), target.c_str()) != 0) fail(path, "cannot replace the old file", errno);
  temp.release();

  // Make the rename itself durable.
  FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
}

}  // namespace moravel::project
