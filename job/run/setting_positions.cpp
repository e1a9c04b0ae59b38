/*
 * Converts between the positions that the settings lists store and pixel formats or quality
 * values, in both directions, using two fixed tables indexed by position. A position outside a
 * table gives nothing, except a quality position, which falls back to 10000.
 */
#include "job/run/setting_positions.h"

#include <algorithm>
#include <array>

namespace moravel::run {

namespace {
constexpr std::array<TPixelFormat, 5> kDepths = {TPixelFormat::pf1bit, TPixelFormat::pf4bit, TPixelFormat::pf8bit,
                                                 TPixelFormat::pf24bit, TPixelFormat::pf32bit};
// Position 2 stands for 8000. The reverse lookups search these tables linearly and return the
// first match.
constexpr std::array<std::int32_t, 5> kQualities = {10000, 9000, 8000, 6000, 4000};
}  // namespace

std::optional<TPixelFormat> pixelFormatAt(std::int32_t position) {
  if (position < 0 || position >= static_cast<std::int32_t>(kDepths.size())) return std::nullopt;
  return kDepths[static_cast<std::size_t>(position)];
}

// Scans the depths in list order and returns the first whose bitsPerPixel equals bits.
std::optional<TPixelFormat> pixelFormatWithBits(int bits) {
  for (const TPixelFormat f : kDepths) {
    if (bitsPerPixel(f) == bits) return f;
  }
  return std::nullopt;
}

std::int32_t qualityAt(std::int32_t position) {
  // Falls back to 10000, the value at position 0, rather than giving nothing.
  if (position < 0 || position >= static_cast<std::int32_t>(kQualities.size())) return 10000;
  return kQualities[static_cast<std::size_t>(position)];
}

std::optional<std::int32_t> depthPositionOf(TPixelFormat format) {
  const auto at = std::find(kDepths.begin(), kDepths.end(), format);
  if (at == kDepths.end()) return std::nullopt;
  return static_cast<std::int32_t>(at - kDepths.begin());
}

std::optional<std::int32_t> qualityPositionOf(std::int32_t quality) {
  const auto at = std::find(kQualities.begin(), kQualities.end(), quality);
  if (at == kQualities.end()) return std::nullopt;
  return static_cast<std::int32_t>(at - kQualities.begin());
}

}  // namespace moravel::run
