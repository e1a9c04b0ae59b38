// Handing out a stream's format the way AVIStreamReadFormat does: without a buffer the
// size, with one as many bytes as fit.
#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/avi/avi_types.h"

namespace moravel::avi {

inline HRESULT copyFormat(const std::vector<std::uint8_t>& format, void* buf, std::int32_t* size) {
  if (size == nullptr) return AVIERR_BADPARAM;
  const auto n = static_cast<std::int32_t>(format.size());
  if (buf == nullptr) {
    *size = n;
    return AVIERR_OK;
  }
  const std::int32_t copy = std::min(*size, n);
  if (copy > 0) std::memcpy(buf, format.data(), static_cast<std::size_t>(copy));
  *size = n;
  return copy < n ? AVIERR_BUFFERTOOSMALL : AVIERR_OK;
}

}  // namespace moravel::avi
