// Byte-level input and output for the AVI layer: positioned reads from a file or a memory
// buffer, and a buffered output file that remembers its first failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/avi/avi_types.h"
#include "engine/base/file_descriptor.h"

namespace moravel::avi {

// Random-access bytes to read from. readAt is all-or-nothing: false when the bytes could
// not all be read (read error or end of data).
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::uint64_t size() const = 0;
  virtual bool readAt(std::uint64_t offset, void* buf, std::size_t n) = 0;
};

// A file opened for reading. open() gives AVIERR_FILEOPEN when it cannot be opened.
class FileSource final : public ByteSource {
 public:
  static HRESULT open(const std::string& path, std::shared_ptr<ByteSource>& out);
  std::uint64_t size() const override { return size_; }
  bool readAt(std::uint64_t offset, void* buf, std::size_t n) override;

 private:
  FileSource(FileDescriptor fd, std::uint64_t size) : fd_(std::move(fd)), size_(size) {}
  FileDescriptor fd_;
  std::uint64_t size_;
};

class MemorySource final : public ByteSource {
 public:
  MemorySource(const std::uint8_t* data, std::size_t size) : bytes_(data, data + size) {}
  std::uint64_t size() const override { return bytes_.size(); }
  bool readAt(std::uint64_t offset, void* buf, std::size_t n) override;

 private:
  std::vector<std::uint8_t> bytes_;
};

// A new file written front to back through a large buffer, with patches of earlier bytes
// (sizes, headers) and reads of what was written. The first failure is kept: later writes
// are dropped, error() reports AVIERR_FILEWRITE and errorNumber() the system's reason.
class OutputFile {
 public:
  // Creates path, which must not exist yet, for reading and writing; a path reserved by its
  // creator (OutputReservation) is emptied and written through the creator's file instead.
  static HRESULT create(const std::string& path, std::unique_ptr<OutputFile>& out);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void append(const void* data, std::size_t n);
  void appendZeros(std::size_t n);
  std::uint64_t position() const { return position_; }
  // Overwrites bytes that were appended earlier.
  void patch(std::uint64_t offset, const void* data, std::size_t n);
  bool readAt(std::uint64_t offset, void* buf, std::size_t n);
  // Writes out the buffer and closes the file; the first error stays reported.
  void close();
  bool isOpen() const { return fd_ >= 0; }
  HRESULT error() const { return error_; }
  // errno of the first failed write or close (ENOSPC, EDQUOT, EFBIG, EIO ...); 0 when
  // nothing failed or the system gave no reason.
  int errorNumber() const { return errorNumber_; }

 private:
  explicit OutputFile(int fd);
  void flush();
  void writeFully(const void* data, std::size_t n);
  void writeWithBuffer(const void* data, std::size_t n);
  void fail(int number = 0) {
    if (error_ != AVIERR_OK) return;
    error_ = AVIERR_FILEWRITE;
    errorNumber_ = number;
  }

  int fd_;
  std::vector<std::uint8_t> buffer_;
  std::size_t used_ = 0;
  std::uint64_t position_ = 0;
  HRESULT error_ = AVIERR_OK;
  int errorNumber_ = 0;
};

}  // namespace moravel::avi
