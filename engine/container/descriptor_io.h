// libavformat's input and output through a file descriptor we opened ourselves, so that a
// muxer never opens a file by name: the output is the file the recording created, and the
// muxer's second pass (MP4's index moved to the front) reads it back through a duplicate.
#pragma once

#include <memory>

extern "C" {
#include <libavformat/avformat.h>
#include <libavformat/avio.h>
}

namespace moravel::media {

struct DescriptorIoDeleter {
  void operator()(AVIOContext* p) const;
};
using DescriptorIoPtr = std::unique_ptr<AVIOContext, DescriptorIoDeleter>;

// An I/O context over a duplicate of fd with its own position, starting at 0; for writing
// (and seeking) or for reading. Nullptr when it cannot be made.
DescriptorIoPtr openDescriptorIo(int fd, bool writing);

// errno of the first failed write through a writing context made by openDescriptorIo;
// 0 when none failed.
int descriptorIoError(const AVIOContext* io);

// Installs on context the hooks that give a muxer reading access to the output (fd) and
// nothing else.
void allowReadingBack(AVFormatContext& context, int fd);

}  // namespace moravel::media
