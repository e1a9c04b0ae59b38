// How often a compressor is asked for a key frame: once a second.
#pragma once

#include <cmath>
#include <cstdint>

namespace moravel {

// Frames per second for a frame time in milliseconds, to the nearest whole number with
// halves going to the even neighbour (400 ms gives 2, 2000 ms gives 0). frameTimeMs > 0.
inline std::uint32_t keyFrameEvery(std::int32_t frameTimeMs) {
  return static_cast<std::uint32_t>(std::nearbyint(1000.0 / frameTimeMs));
}

}  // namespace moravel
