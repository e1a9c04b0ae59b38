// What the positions of the settings page's lists mean, as project files store them:
// pixel depth 0..4 for 1, 4, 8, 24 and 32 bits; quality 0..4 for 10000, 9000, 8000, 6000 and
// 4000 (no selection: 10000); compressor 0 for no compression and n for the n-th entry of the
// compressor list as the writer fills it for its current frame format.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/frame/pixel_format.h"

namespace moravel {
class TAviComposer;
}

namespace moravel::run {

// The depth at a position of the pixel-depth list; nothing outside 0..4.
std::optional<TPixelFormat> pixelFormatAt(std::int32_t position);
// The depth with this many bits per pixel; nothing for one the list does not offer.
std::optional<TPixelFormat> pixelFormatWithBits(int bitsPerPixel);
// The quality at a position of the quality list (any position outside 0..4 means no
// selection, which gives the best quality).
std::int32_t qualityAt(std::int32_t position);

// The compressor code at a position of the writer's compressor list for its current width,
// height and pixel format: the first four characters of that entry, empty for entry 0 or a
// position the list does not have.
std::string compressorCodeAt(TAviComposer& writer, std::int32_t position);

}  // namespace moravel::run
