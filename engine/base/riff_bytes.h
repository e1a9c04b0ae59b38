// Little-endian building and reading of RIFF chunk contents.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/base/four_cc.h"

namespace moravel::avi {

constexpr FOURCC fcc(const char (&s)[5]) { return makeFourCC(s[0], s[1], s[2], s[3]); }

// Writes v at p, least significant byte first.
inline void setU32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Bytes of a chunk body or a run of chunks, built front to back.
class ByteBuilder {
 public:
  void u8(std::uint8_t v) { bytes_.push_back(v); }
  void u16(std::uint16_t v) {
    u8(static_cast<std::uint8_t>(v));
    u8(static_cast<std::uint8_t>(v >> 8));
  }
  void u32(std::uint32_t v) {
    u16(static_cast<std::uint16_t>(v));
    u16(static_cast<std::uint16_t>(v >> 16));
  }
  void u64(std::uint64_t v) {
    u32(static_cast<std::uint32_t>(v));
    u32(static_cast<std::uint32_t>(v >> 32));
  }
  void bytes(const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    bytes_.insert(bytes_.end(), b, b + n);
  }
  void zeros(std::size_t n) { bytes_.insert(bytes_.end(), n, 0); }
  // Starts a chunk (or a LIST with listType != 0); returns the mark that end() takes.
  std::size_t begin(FOURCC id, FOURCC listType = 0) {
    u32(id);
    const std::size_t mark = bytes_.size();
    u32(0);
    if (listType != 0) u32(listType);
    return mark;
  }
  // Fills in the size of the chunk started at mark and pads it to an even length.
  void end(std::size_t mark) {
    const auto size = static_cast<std::uint32_t>(bytes_.size() - mark - 4);
    setU32(bytes_.data() + mark, size);
    if (size % 2 != 0) u8(0);
  }
  std::size_t size() const { return bytes_.size(); }
  const std::uint8_t* data() const { return bytes_.data(); }
  std::vector<std::uint8_t>& vec() { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

inline std::uint16_t getU16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t getU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint64_t getU64(const std::uint8_t* p) {
  return getU32(p) | (static_cast<std::uint64_t>(getU32(p + 4)) << 32);
}



}  // namespace moravel::avi
