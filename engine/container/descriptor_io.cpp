/*
 * Lets libavformat read and write through a file descriptor opened elsewhere. Each I/O context
 * owns a close-on-exec duplicate of the descriptor and a Descriptor record with its own byte
 * position. All access uses pread and pwrite at that position, so the original descriptor's offset
 * is never moved and contexts over the same file do not disturb each other. A failed write leaves
 * its errno in the record, where descriptorIoError can find it even if libavformat reports only
 * its own code. allowReadingBack makes any file a muxer asks to open become a read-only context
 * over the output descriptor.
 */
#include "engine/container/descriptor_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

namespace moravel::media {
namespace {

// 64 KiB buffer, allocated with av_malloc because libavformat takes it over.
constexpr int kBufferBytes = 1 << 16;

// Owned through the context's opaque pointer and deleted by DescriptorIoDeleter; position starts
// at 0 whatever the original descriptor's offset; error keeps the first write failure.
struct Descriptor {
  int fd = -1;
  std::int64_t position = 0;
  int error = 0;
};

int readPacket(void* opaque, std::uint8_t* buffer, int size) {
  auto* d = static_cast<Descriptor*>(opaque);
  for (;;) {
    const ssize_t n = ::pread(d->fd, buffer, static_cast<std::size_t>(size), d->position);
    // An interrupted read is retried instead of being reported as an error.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return AVERROR(errno);
    // libavformat wants AVERROR_EOF at end of file, not 0.
    if (n == 0) return AVERROR_EOF;
    d->position += n;
    return static_cast<int>(n);
  }
}

int writePacket(void* opaque, std::uint8_t* buffer, int size) {
  auto* d = static_cast<Descriptor*>(opaque);
  int left = size;
  // pwrite may write fewer bytes than asked, so the loop goes on until all are written. A zero
  // return counts as EIO so that the loop cannot spin.
  while (left > 0) {
    const ssize_t n = ::pwrite(d->fd, buffer, static_cast<std::size_t>(left), d->position);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Only the first failure is kept; later ones report that same errno.
      if (d->error == 0) d->error = n < 0 ? errno : EIO;
      return AVERROR(d->error);
    }
    d->position += n;
    buffer += n;
    left -= static_cast<int>(n);
  }
  return size;
}

std::int64_t seek(void* opaque, std::int64_t offset, int whence) {
  auto* d = static_cast<Descriptor*>(opaque);
  struct stat st {};
  // AVSEEK_FORCE is a flag bit and is masked off. AVSEEK_SIZE returns the file's size without
  // moving the position.
  switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
      return ::fstat(d->fd, &st) == 0 ? st.st_size : AVERROR(errno);
    case SEEK_SET:
      break;
    case SEEK_CUR:
      offset += d->position;
      break;
    case SEEK_END:
      if (::fstat(d->fd, &st) != 0) return AVERROR(errno);
      offset += st.st_size;
      break;
    default:
      return AVERROR(EINVAL);
  }
  // Negative targets are refused. A target past the end is accepted, and a read there gives
  // AVERROR_EOF.
  if (offset < 0) return AVERROR(EINVAL);
  d->position = offset;
  return offset;
}

int openBack(AVFormatContext* s, AVIOContext** pb, const char*, int flags, AVDictionary**) {
  // Only reading, and only the output itself: whatever name the muxer asks for.
  if ((flags & AVIO_FLAG_WRITE) != 0) return AVERROR(EPERM);
  // The output descriptor travels as an integer in the context's opaque pointer, put there by
  // allowReadingBack.
  const int fd = static_cast<int>(reinterpret_cast<std::intptr_t>(s->opaque));
  // Each open makes a fresh read-only duplicate positioned at 0.
  DescriptorIoPtr io = openDescriptorIo(fd, false);
  if (!io) return AVERROR(ENOMEM);
  *pb = io.release();
  return 0;
}

int closeBack(AVFormatContext*, AVIOContext* pb) {
  DescriptorIoDeleter{}(pb);
  return 0;
}

}  // namespace

void DescriptorIoDeleter::operator()(AVIOContext* p) const {
  if (p == nullptr) return;
  // Buffered bytes must reach the descriptor before it is closed.
  if (p->write_flag) avio_flush(p);
  auto* d = static_cast<Descriptor*>(p->opaque);
  if (d != nullptr) {
    if (d->fd >= 0) ::close(d->fd);
    delete d;
  }
  // The context's current buffer is freed, because libavformat may have replaced the one allocated
  // here.
  av_freep(&p->buffer);
  avio_context_free(&p);
}

DescriptorIoPtr openDescriptorIo(int fd, bool writing) {
  auto d = std::make_unique<Descriptor>();
  // The duplicate is the lowest free number and is closed on exec; the caller keeps fd.
  d->fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (d->fd < 0) return nullptr;
  auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
  if (buffer == nullptr) {
    ::close(d->fd);
    return nullptr;
  }
  // A reading context gets no write callback and a writing one no read callback; both can seek.
  AVIOContext* io = avio_alloc_context(buffer, kBufferBytes, writing ? 1 : 0, d.get(), writing ? nullptr : readPacket,
                                       writing ? writePacket : nullptr, seek);
  if (io == nullptr) {
    av_free(buffer);
    ::close(d->fd);
    return nullptr;
  }
  // Until here d is deleted on each early return; from here the context's opaque pointer owns it.
  d.release();
  return DescriptorIoPtr(io);
}

int descriptorIoError(const AVIOContext* io) {
  // Reading contexts never set error, so they report 0.
  return io == nullptr || io->opaque == nullptr ? 0 : static_cast<const Descriptor*>(io->opaque)->error;
}

void allowReadingBack(AVFormatContext& context, int fd) {
  context.opaque = reinterpret_cast<void*>(static_cast<std::intptr_t>(fd));
  context.io_open = openBack;
  context.io_close2 = closeBack;
}

}  // namespace moravel::media
