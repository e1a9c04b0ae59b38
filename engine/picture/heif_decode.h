// HEIF (HEIC) and AVIF pictures through libheif, without Qt: the decoder child process runs
// this for the picture loader, and the fuzz target calls it directly. The primary image,
// turned and mirrored as the file says (libheif applies its transformations), 10- and 12-bit
// ones reduced to 8 bits, shrunk by area averaging to the size drawn.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/picture/decoded_pixels.h"

namespace moravel {

// Loads libheif's decoders; the first call reads their plugin folders, so it belongs before
// a system-call filter. Later calls do nothing.
void initHeif();

// The primary image's size and transparency, from the file's boxes alone (no pixels).
DecodedPixels readHeifHeader(const std::uint8_t* data, std::size_t size);

// The primary image's pixels at shrunkSize(its size, wanted).
DecodedPixels decodeHeif(const std::uint8_t* data, std::size_t size, PixelSize wanted);

}  // namespace moravel
