/*
 * Opens the path once and runs every check on that same descriptor: fstat must report a regular
 * file, and then O_NONBLOCK is cleared. Each failure records errno, closes the descriptor and
 * returns with fd at -1 and size 0.
 */
#include "engine/base/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace moravel {

std::string RegularFile::reason() const {
  if (notRegular) return "not a regular file";
  return std::strerror(error);
}

RegularFile openRegularFile(const std::string& path) {
  RegularFile file;
  file.fd = FileDescriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (file.fd.get() < 0) {
    file.error = errno;
    return file;
  }
  struct stat st {};
  if (::fstat(file.fd.get(), &st) != 0) {
    file.error = errno;
    file.fd.reset();
    return file;
  }
  if (!S_ISREG(st.st_mode)) {
    file.notRegular = true;
    // A folder reports EISDIR; a FIFO, device or socket reports EINVAL.
    file.error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    file.fd.reset();
    return file;
  }
  const int flags = ::fcntl(file.fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(file.fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    file.error = errno;
    file.fd.reset();
    return file;
  }
  file.size = static_cast<std::uint64_t>(st.st_size);
  return file;
}

}  // namespace moravel
