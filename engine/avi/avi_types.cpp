#include "engine/avi/avi_types.h"

#include <cstdio>

namespace moravel::avi {

std::string hex8(HRESULT value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", static_cast<std::uint32_t>(value));
  return text;
}

}  // namespace moravel::avi
