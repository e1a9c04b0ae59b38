// Four-character codes of RIFF files: the first character in the lowest byte.
#pragma once

#include <cstdint>

namespace moravel::avi {

using FOURCC = std::uint32_t;

constexpr FOURCC makeFourCC(char a, char b, char c, char d) {
  return static_cast<FOURCC>(static_cast<std::uint8_t>(a)) |
         (static_cast<FOURCC>(static_cast<std::uint8_t>(b)) << 8) |
         (static_cast<FOURCC>(static_cast<std::uint8_t>(c)) << 16) |
         (static_cast<FOURCC>(static_cast<std::uint8_t>(d)) << 24);
}

}  // namespace moravel::avi
