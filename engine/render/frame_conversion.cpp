/*
 * Turns a drawn canvas into a DibFrame of the requested depth. convertToDibFrame brings the canvas
 * to Format_RGB32, then reuses the frame when size and depth match or replaces it. At 32 and 24
 * bits, rows are copied byte for byte; other depths go through diffuseInto, which dithers with
 * Floyd-Steinberg onto framePalette's colours using a NearestColour table built once per depth.
 */
#include "engine/render/frame_conversion.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <optional>
#include <utility>
#include <cstring>
#include <memory>

#include "engine/render/frame_palette.h"

namespace moravel {
namespace {

// Nearest palette entry for every colour: a table at 5 bits per channel, and an exact look-up
// first so that colours of the palette itself always map to themselves.
class NearestColour {
 public:
  // Each distinct palette colour enters exact_ once, with its first index, and the list is
  // re-sorted after each insert so exactIndex can binary-search it during this loop. Every 5-bit
  // cell is then matched at its centre (cell 3 is value 28) to the entry at the least squared
  // distance; strict less keeps the lowest index on a tie.
  explicit NearestColour(const std::vector<avi::RGBQUAD>& palette) {
    for (std::size_t i = 0; i < palette.size(); ++i) {
      const int r = palette[i].rgbRed, g = palette[i].rgbGreen, b = palette[i].rgbBlue;
      const std::uint32_t rgb = static_cast<std::uint32_t>(r << 16 | g << 8 | b);
      if (!exactIndex(r, g, b)) exact_.emplace_back(rgb, static_cast<std::uint8_t>(i));
      std::sort(exact_.begin(), exact_.end());
      hasExact_[cell(r, g, b)] = true;
    }
    for (int r = 0; r < 32; ++r)
      for (int g = 0; g < 32; ++g)
        for (int b = 0; b < 32; ++b) {
          const int cr = r * 8 + 4, cg = g * 8 + 4, cb = b * 8 + 4;
          int best = 0, bestDistance = 1 << 30;
          for (std::size_t i = 0; i < palette.size(); ++i) {
            const int dr = cr - palette[i].rgbRed, dg = cg - palette[i].rgbGreen, db = cb - palette[i].rgbBlue;
            const int d = dr * dr + dg * dg + db * db;
            if (d < bestDistance) bestDistance = d, best = static_cast<int>(i);
          }
          table_[static_cast<std::size_t>(r << 10 | g << 5 | b)] = static_cast<std::uint8_t>(best);
        }
  }
  // The bitset skips the search for cells holding no palette colour. In the 8-bit palette, grey
  // 128 is both entry 7 and entry 244, and the exact look-up gives 7.
  std::uint8_t operator()(int r, int g, int b) const {
    if (hasExact_[cell(r, g, b)]) {
      if (const auto index = exactIndex(r, g, b)) return *index;
    }
    return table_[cell(r, g, b)];
  }

 private:
  // (200, 100, 50) gives channels 25, 12, 6 and cell 25990.
  static int cell(int r, int g, int b) { return (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3); }
  std::optional<std::uint8_t> exactIndex(int r, int g, int b) const {
    const std::uint32_t rgb = static_cast<std::uint32_t>(r << 16 | g << 8 | b);
    const auto it = std::lower_bound(exact_.begin(), exact_.end(), std::make_pair(rgb, std::uint8_t{0}));
    if (it != exact_.end() && it->first == rgb) return it->second;
    return std::nullopt;
  }

  std::array<std::uint8_t, 32 * 32 * 32> table_{};
  std::vector<std::pair<std::uint32_t, std::uint8_t>> exact_;  // sorted by colour
  std::bitset<32 * 32 * 32> hasExact_;
};

// Any depth but 1 and 4 gets the halftone table.
const NearestColour& nearestFor(int bitCount) {
  static const NearestColour mono(framePalette(1)), vga(framePalette(4)), halftone(framePalette(8));
  return bitCount == 1 ? mono : bitCount == 4 ? vga : halftone;
}

// Indices are OR-ed in, most significant bits first, so the byte must be zero beforehand: at 4
// bits an even x takes the high nibble, and at 1 bit x = 5 sets bit 2 of byte 0.
void storeIndex(std::uint8_t* row, int x, int bitCount, std::uint8_t index) {
  switch (bitCount) {
    case 8: row[x] = index; break;
    case 4: row[x / 2] |= static_cast<std::uint8_t>(x % 2 ? index : index << 4); break;
    default: row[x / 8] |= static_cast<std::uint8_t>(index << (7 - x % 8)); break;
  }
}

// Errors are stored times 7, 3, 5 or 1 and divided by 16 only when read, so sixteenths from
// several neighbours add up before rounding; the one-pixel margins take what spills past either
// edge.
void diffuseInto(const QImage& canvas, DibFrame& frame) {
  const int w = canvas.width(), h = canvas.height(), bits = frame.bitCount();
  const NearestColour& nearest = nearestFor(bits);
  const auto& palette = frame.colorTable();
  // Errors carried to this row and the next, three channels, one pixel of margin each side.
  std::vector<int> current(3 * (w + 2), 0), next(3 * (w + 2), 0);
  for (int y = 0; y < h; ++y) {
    const auto* src = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
    std::uint8_t* dst = frame.scanLine(y);
    std::fill(next.begin(), next.end(), 0);
    for (int x = 0; x < w; ++x) {
      int* e = &current[3 * (x + 1)];
      // Clamping keeps the look-up within the table, and the error is measured from the clamped
      // value.
      const int r = std::clamp(qRed(src[x]) + e[0] / 16, 0, 255);
      const int g = std::clamp(qGreen(src[x]) + e[1] / 16, 0, 255);
      const int b = std::clamp(qBlue(src[x]) + e[2] / 16, 0, 255);
      const std::uint8_t index = nearest(r, g, b);
      storeIndex(dst, x, bits, index);
      const int err[3] = {r - palette[index].rgbRed, g - palette[index].rgbGreen, b - palette[index].rgbBlue};
      int* right = e + 3;
      int* below = &next[3 * (x + 1)];
      for (int c = 0; c < 3; ++c) {
        right[c] += err[c] * 7;
        below[c - 3] += err[c] * 3;
        below[c] += err[c] * 5;
        below[c + 3] += err[c];
      }
    }
    // next, holding the errors for row y + 1, becomes current; the old current is cleared at the
    // start of that row.
    current.swap(next);
  }
}

}  // namespace

DibFrame toDibFrame(const QImage& source, int bitCount) {
  DibFrame frame;
  convertToDibFrame(source, bitCount, frame);
  return frame;
}

void convertToDibFrame(const QImage& source, int bitCount, DibFrame& frame) {
  const QImage canvas = source.format() == QImage::Format_RGB32 ? source
                                                                : source.convertToFormat(QImage::Format_RGB32);
  // A reused frame is cleared only at palette depths, since 24- and 32-bit rows overwrite every
  // pixel byte.
  if (frame.width() == canvas.width() && frame.height() == canvas.height() && frame.bitCount() == bitCount) {
    // Palette pixels are stored by OR-ing them into cleared bytes.
    if (bitCount < 24) std::memset(frame.bits(), 0, frame.imageSize());
  } else {
    // Emptying the frame first means the old and new bitmaps are never held together.
    frame = DibFrame();  // the old bitmap goes before the new one is taken
    frame = DibFrame(canvas.width(), canvas.height(), bitCount, framePalette(bitCount));
  }
  const int w = canvas.width();
  switch (bitCount) {
    case 32:
      for (int y = 0; y < canvas.height(); ++y) {
        std::memcpy(frame.scanLine(y), canvas.constScanLine(y), static_cast<std::size_t>(w) * 4);
      }
      break;
    case 24:
      for (int y = 0; y < canvas.height(); ++y) {
        const std::uint8_t* src = canvas.constScanLine(y);  // B, G, R, 255 in memory
        std::uint8_t* dst = frame.scanLine(y);
        for (int x = 0; x < w; ++x, src += 4, dst += 3) dst[0] = src[0], dst[1] = src[1], dst[2] = src[2];
      }
      break;
    default:
      diffuseInto(canvas, frame);
      break;
  }
}

}  // namespace moravel
