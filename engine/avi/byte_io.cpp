/*
 * Moves bytes between the AVI layer and storage: FileSource and MemorySource give bounded,
 * all-or-nothing positioned reads, and OutputFile appends through a 1 MiB buffer, sending large
 * pieces together with the buffered bytes in one gathered write. Patches and read-backs flush the
 * buffer first. OutputFile keeps only its first failure, and position() counts appended bytes even
 * after it.
 */
#include "engine/avi/byte_io.h"
#include "engine/avi/reserved_outputs.h"
#include "engine/base/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace moravel::avi {
namespace {

constexpr std::size_t kOutputBuffer = std::size_t{1} << 20;

// Retries on EINTR and loops over short reads; a return of 0 (end of file) counts as failure, so
// the call succeeds only when all n bytes arrived.
bool preadFully(int fd, std::uint64_t offset, void* buf, std::size_t n) {
  auto* p = static_cast<std::uint8_t*>(buf);
  while (n > 0) {
    const ssize_t got = ::pread(fd, p, n, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    p += got;
    n -= static_cast<std::size_t>(got);
    offset += static_cast<std::uint64_t>(got);
  }
  return true;
}

}  // namespace

HRESULT FileSource::open(const std::string& path, std::shared_ptr<ByteSource>& out) {
  RegularFile file = openRegularFile(path);
  // A folder, FIFO or device is refused as unreadable, never waited on.
  if (file.notRegular) return AVIERR_FILEREAD;
  if (file.fd.get() < 0) {
    errno = file.error;
    return AVIERR_FILEOPEN;
  }
  out.reset(new FileSource(std::move(file.fd), file.size));
  return AVIERR_OK;
}


bool FileSource::readAt(std::uint64_t offset, void* buf, std::size_t n) {
  // Written as n > size_ - offset so a large n cannot wrap around.
  if (offset > size_ || n > size_ - offset) return false;
  return preadFully(fd_.get(), offset, buf, n);
}

bool MemorySource::readAt(std::uint64_t offset, void* buf, std::size_t n) {
  if (offset > bytes_.size() || n > bytes_.size() - offset) return false;
  if (n > 0) std::memcpy(buf, bytes_.data() + offset, n);
  return true;
}

HRESULT OutputFile::create(const std::string& path, std::unique_ptr<OutputFile>& out) {
  // The caller's own file is started afresh through its descriptor.
  int fd = takeReservedOutput(path);
  // A negative result with errno set fails at once; with errno zero a new file is created instead.
  if (fd < 0 && errno != 0) return AVIERR_FILEOPEN;
  if (fd < 0) {
    // Only ever a new file: never one that a name planted here already points at.
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return AVIERR_FILEOPEN;
  }
  out.reset(new OutputFile(fd));
  return AVIERR_OK;
}

OutputFile::OutputFile(int fd) : fd_(fd), buffer_(kOutputBuffer) {}

OutputFile::~OutputFile() { close(); }

void OutputFile::writeFully(const void* data, std::size_t n) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  while (n > 0 && error_ == AVIERR_OK) {
    const ssize_t done = ::write(fd_, p, n);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      fail(done < 0 ? errno : 0);
      return;
    }
    p += done;
    n -= static_cast<std::size_t>(done);
  }
}

void OutputFile::writeWithBuffer(const void* data, std::size_t n) {
  // One writev sends the buffered bytes, then the caller's data, keeping their order without
  // copying the data into the buffer.
  iovec parts[2] = {{buffer_.data(), used_}, {const_cast<void*>(data), n}};
  std::size_t total = used_ + n;
  used_ = 0;
  int first = 0;
  while (total > 0 && error_ == AVIERR_OK) {
    const ssize_t done = ::writev(fd_, parts + first, 2 - first);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return fail(done < 0 ? errno : 0);
    auto left = static_cast<std::size_t>(done);
    total -= left;
    // Skips the pieces a partial write finished and trims the next one: with 100 bytes buffered
    // and 150 written, parts[0] is done and parts[1] starts 50 bytes in.
    while (first < 2 && left >= parts[first].iov_len) {
      left -= parts[first].iov_len;
      ++first;
    }
    if (first < 2) {
      parts[first].iov_base = static_cast<std::uint8_t*>(parts[first].iov_base) + left;
      parts[first].iov_len -= left;
    }
  }
}

void OutputFile::flush() {
  if (used_ > 0 && fd_ >= 0) writeFully(buffer_.data(), used_);
  used_ = 0;
}

void OutputFile::append(const void* data, std::size_t n) {
  position_ += n;
  if (fd_ < 0 || error_ != AVIERR_OK) {
    fail();
    return;
  }
  if (used_ + n <= buffer_.size()) {
    std::memcpy(buffer_.data() + used_, data, n);
    used_ += n;
    return;
  }
  // With the 1 MiB buffer holding 900 KiB, a 200 KiB piece flushes the 900 KiB and starts the
  // buffer over, while a 2 MiB piece goes out with them in one writev.
  if (n >= buffer_.size()) {
    // Large pieces (whole frames) go straight to the file, together with what is buffered.
    writeWithBuffer(data, n);
  } else {
    flush();
    std::memcpy(buffer_.data(), data, n);
    used_ = n;
  }
}

void OutputFile::appendZeros(std::size_t n) {
  static const std::uint8_t zeros[4096] = {};
  while (n > 0) {
    const std::size_t piece = std::min(n, sizeof zeros);
    append(zeros, piece);
    n -= piece;
  }
}

void OutputFile::patch(std::uint64_t offset, const void* data, std::size_t n) {
  if (fd_ < 0) return fail();
  // Flushed first, so buffered bytes reaching disk later cannot overwrite the patch.
  flush();
  const auto* p = static_cast<const std::uint8_t*>(data);
  while (n > 0 && error_ == AVIERR_OK) {
    const ssize_t done = ::pwrite(fd_, p, n, static_cast<off_t>(offset));
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return fail(done < 0 ? errno : 0);
    p += done;
    n -= static_cast<std::size_t>(done);
    offset += static_cast<std::uint64_t>(done);
  }
}

bool OutputFile::readAt(std::uint64_t offset, void* buf, std::size_t n) {
  // Only appended bytes may be read; the flush puts those still buffered into the file.
  if (fd_ < 0 || offset > position_ || n > position_ - offset) return false;
  flush();
  return preadFully(fd_, offset, buf, n);
}

void OutputFile::close() {
  if (fd_ < 0) return;
  flush();
  // fd_ becomes -1 even when close fails, so a second close does nothing and later appends fail.
  if (::close(fd_) != 0) fail(errno);
  fd_ = -1;
}

}  // namespace moravel::avi
