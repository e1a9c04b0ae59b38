#include "job/run/setting_positions.h"

#include <array>
#include <vector>

#include "engine/composer/avi_composer.h"

namespace moravel::run {

namespace {
constexpr std::array<TPixelFormat, 5> kDepths = {TPixelFormat::pf1bit, TPixelFormat::pf4bit, TPixelFormat::pf8bit,
                                                 TPixelFormat::pf24bit, TPixelFormat::pf32bit};
constexpr std::array<std::int32_t, 5> kQualities = {10000, 9000, 8000, 6000, 4000};
}  // namespace

std::optional<TPixelFormat> pixelFormatAt(std::int32_t position) {
  if (position < 0 || position >= static_cast<std::int32_t>(kDepths.size())) return std::nullopt;
  return kDepths[static_cast<std::size_t>(position)];
}

std::optional<TPixelFormat> pixelFormatWithBits(int bits) {
  for (const TPixelFormat f : kDepths) {
    if (bitsPerPixel(f) == bits) return f;
  }
  return std::nullopt;
}

std::int32_t qualityAt(std::int32_t position) {
  if (position < 0 || position >= static_cast<std::int32_t>(kQualities.size())) return 10000;
  return kQualities[static_cast<std::size_t>(position)];
}

std::string compressorCodeAt(TAviComposer& writer, std::int32_t position) {
  if (position < 1) return {};
  std::vector<std::string> list;
  writer.ListCompressors(list);
  if (position >= static_cast<std::int32_t>(list.size())) return {};
  return list[static_cast<std::size_t>(position)].substr(0, 4);
}

}  // namespace moravel::run
