// Plain metafiles made on the spot for tests: little-endian bytes, records, whole files.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace moravel::testing {

// Little-endian bytes of a metafile made on the spot.
struct Le {
  std::vector<std::uint8_t> b;
  Le& u16(int v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    return *this;
  }
  Le& u32(std::uint32_t v) { return u16(static_cast<int>(v & 0xFFFF)).u16(static_cast<int>(v >> 16)); }
  Le& raw(const std::vector<std::uint8_t>& more) {
    b.insert(b.end(), more.begin(), more.end());
    return *this;
  }
};

// A record of function with params (even length).
inline std::vector<std::uint8_t> wmfRecord(int function, const std::vector<std::uint8_t>& params) {
  return Le().u32(static_cast<std::uint32_t>(3 + params.size() / 2)).u16(function).raw(params).b;
}

// A header giving the true size and longest record, the records, the end record.
inline std::vector<std::uint8_t> wmfOf(const std::vector<std::vector<std::uint8_t>>& records) {
  std::vector<std::uint8_t> body;
  std::uint32_t longest = 3;
  for (const auto& r : records) {
    body.insert(body.end(), r.begin(), r.end());
    longest = std::max(longest, static_cast<std::uint32_t>(r.size() / 2));
  }
  Le file;
  file.u16(1).u16(9).u16(0x300).u32(static_cast<std::uint32_t>(9 + body.size() / 2 + 3)).u16(2).u32(longest).u16(0);
  return file.raw(body).raw(wmfRecord(0, {})).b;
}

}  // namespace moravel::testing
