// What the positions of the settings page's lists mean, as project files store them:
// pixel depth 0..4 for 1, 4, 8, 24 and 32 bits; quality 0..4 for 10000, 9000, 8000, 6000 and
// 4000 (no selection: 10000); compressor 0 for no compression and n for the n-th entry of the
// compressor list for the job's frame size and depth (see compressor_choices.h).
#pragma once

#include <cstdint>
#include <optional>

#include "engine/frame/pixel_format.h"

namespace moravel::run {

// The depth at a position of the pixel-depth list; nothing outside 0..4.
std::optional<TPixelFormat> pixelFormatAt(std::int32_t position);
// The depth with this many bits per pixel; nothing for one the list does not offer.
std::optional<TPixelFormat> pixelFormatWithBits(int bitsPerPixel);
// The quality at a position of the quality list (any position outside 0..4 means no
// selection, which gives the best quality).
std::int32_t qualityAt(std::int32_t position);

// The positions of a depth and a quality in their lists; nothing for one the list lacks.
std::optional<std::int32_t> depthPositionOf(TPixelFormat format);
std::optional<std::int32_t> qualityPositionOf(std::int32_t quality);

}  // namespace moravel::run
