// Little-endian fields of a file held in memory; the caller has checked they lie inside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/base/riff_bytes.h"

namespace moravel {

inline std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) { return avi::getU32(b.data() + at); }
inline std::uint16_t le16(const std::vector<std::uint8_t>& b, std::size_t at) { return avi::getU16(b.data() + at); }

}  // namespace moravel
