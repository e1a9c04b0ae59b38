// Bitmap files in the forms Qt's reader refuses although other viewers show them: OS/2 2.x
// headers of 16 to 64 bytes, the 52- and 56-byte headers that carry the colour masks,
// alpha bit fields (compression 6), 2-bit pixels, palettes longer than the depth allows.
// Such a file is rewritten into the standard form (a 108-byte header) with the same pixels.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace moravel {

// What the headers of a bitmap file say. Fields a header does not have are 0.
struct BitmapHeader {
  std::uint32_t pixelOffset = 0;  // where the pixels start in the file
  std::uint32_t infoSize = 0;     // size of the header after the 14-byte file header
  bool os2 = false;               // an OS/2 2.x header (16 to 64 bytes)
  long long width = 0, height = 0;  // height negative for rows stored top-down
  unsigned bits = 0;
  std::uint32_t compression = 0;
  std::uint32_t imageSize = 0;
  std::uint32_t colorsUsed = 0;
  std::uint32_t masks[4] = {};  // red, green, blue, alpha, when the file gives them
  std::size_t paletteAt = 0;    // where the colour table starts in the file
};

// Reads the headers. Throws EngineError (naming `name`) when they are not a bitmap's.
BitmapHeader readBitmapHeader(const std::vector<std::uint8_t>& file, const std::string& name);

// The file rewritten into the form Qt reads, or nothing when it already is in that form.
// Throws EngineError for a variant that cannot be shown (OS/2 Huffman or RLE24 pixels).
std::optional<std::vector<std::uint8_t>> standardBitmap(const std::vector<std::uint8_t>& file,
                                                        const BitmapHeader& header, const std::string& name);

}  // namespace moravel
