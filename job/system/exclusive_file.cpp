/*
 * Creates files under fresh random names without touching existing ones, copies an old file's
 * group and permission bits onto a new one, unlinks a path only while it still names an opened
 * file, and shortens names on UTF-8 boundaries.
 */
#include "job/system/exclusive_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace moravel {

std::string randomLetters(std::size_t count) {
  std::vector<unsigned char> bytes(count);
  std::size_t got = 0;
  // getrandom may return fewer bytes than asked for. EINTR retries, and any other failure ends the
  // loop, so the letters not reached stay 'a'.
  while (got < count) {
    const ssize_t n = ::getrandom(bytes.data() + got, count - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  std::string letters(count, 'a');
  for (std::size_t i = 0; i < got; ++i) letters[i] = static_cast<char>('a' + bytes[i] % 26);
  return letters;
}

int createUniqueFile(const std::function<std::string(const std::string& token)>& nameFor, mode_t mode,
                     std::string& path) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    path = nameFor(randomLetters(10));
    // O_EXCL fails when the name exists and O_NOFOLLOW refuses a symlink there. Only EEXIST moves
    // on to another name, for up to 100 tries.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

int takeOverPermissions(int fd, const struct stat& old) {
  // The group first: changing it may clear bits that the mode then sets again.
  (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  // Only the low nine permission bits are copied. A failed fchown is ignored.
  if (::fchmod(fd, old.st_mode & 0777) != 0) return errno;
  return 0;
}

bool unlinkIfSame(const std::string& path, int fd) {
  struct stat opened {};
  struct stat named {};
  if (fd < 0 || ::fstat(fd, &opened) != 0 || ::lstat(path.c_str(), &named) != 0) return false;
  // A matching device and inode mean that the name still refers to the opened file.
  if (opened.st_dev != named.st_dev || opened.st_ino != named.st_ino) return false;
  return ::unlink(path.c_str()) == 0;
}

std::string cutName(const std::string& name, std::size_t maxBytes) {
  if (name.size() <= maxBytes) return name;
  std::size_t end = maxBytes;
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  return name.substr(0, end);
}

}  // namespace moravel
