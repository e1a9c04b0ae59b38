/*
 * Builds the 1-, 4- and 8-bit colour tables once, in function statics, so framePalette hands out
 * references that stay valid for the whole run; other depths share one empty table.
 */
#include "engine/render/frame_palette.h"

#include <cstdint>

namespace moravel {
namespace {

avi::RGBQUAD rgb(int r, int g, int b) {
  avi::RGBQUAD q;
  q.rgbRed = static_cast<std::uint8_t>(r);
  q.rgbGreen = static_cast<std::uint8_t>(g);
  q.rgbBlue = static_cast<std::uint8_t>(b);
  return q;
}

std::vector<avi::RGBQUAD> vgaColours() {
  return {rgb(0, 0, 0),       rgb(128, 0, 0),   rgb(0, 128, 0),   rgb(128, 128, 0),
          rgb(0, 0, 128),     rgb(128, 0, 128), rgb(0, 128, 128), rgb(128, 128, 128),
          rgb(192, 192, 192), rgb(255, 0, 0),   rgb(0, 255, 0),   rgb(255, 255, 0),
          rgb(0, 0, 255),     rgb(255, 0, 255), rgb(0, 255, 255), rgb(255, 255, 255)};
}

std::vector<avi::RGBQUAD> halftoneColours() {
  std::vector<avi::RGBQUAD> p = vgaColours();
  // Levels r * 51 run from 0 to 255 in six steps; with the 16 VGA colours and 24 greys, the 8-bit
  // table holds 256 entries.
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) p.push_back(rgb(r * 51, g * 51, b * 51));
  // i = 0 gives 8 and i = 23 gives 238.
  for (int i = 0; i < 24; ++i) p.push_back(rgb(8 + 10 * i, 8 + 10 * i, 8 + 10 * i));
  return p;
}

}  // namespace

const std::vector<avi::RGBQUAD>& framePalette(int bitCount) {
  static const std::vector<avi::RGBQUAD> mono{rgb(0, 0, 0), rgb(255, 255, 255)};
  static const std::vector<avi::RGBQUAD> vga = vgaColours();
  static const std::vector<avi::RGBQUAD> halftone = halftoneColours();
  static const std::vector<avi::RGBQUAD> none;
  switch (bitCount) {
    case 1: return mono;
    case 4: return vga;
    case 8: return halftone;
    default: return none;
  }
}

}  // namespace moravel
