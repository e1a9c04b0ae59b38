/*
 * Makes predictable test frames and the RGB bytes they should decode to. testPalette supplies the
 * colour table for 1-, 4- and 8-bit frames. patternFrame fills each pixel from its position and
 * the frame index, packing palette indices for low depths and writing blue-green-red bytes for
 * higher depths. toRgb24 reverses that packing through the frame's own colour table.
 * recordPatternJob feeds such frames to a composer through its full call sequence.
 */
#include "tests/support/frame_fixture.h"

namespace moravel::testing {

std::vector<avi::RGBQUAD> testPalette(int bits) {
  // No table above 8 bits; those frames store colours directly.
  if (bits > 8) return {};
  const int entries = 1 << bits;
  std::vector<avi::RGBQUAD> table(static_cast<std::size_t>(entries));
  for (int i = 0; i < entries; ++i) {
    // v spreads evenly from 0 to 255, so the two 1-bit entries get v = 0 and 255. Because 37 is
    // odd, (i*37) & 0xFF differs for every i from 0 to 255, which keeps all 256 entries distinct.
    const int v = i * 255 / (entries - 1);
    table[static_cast<std::size_t>(i)] = avi::RGBQUAD{static_cast<std::uint8_t>((i * 37) & 0xFF),
                                                      static_cast<std::uint8_t>(255 - v),
                                                      static_cast<std::uint8_t>(v), 0};
  }
  return table;
}

namespace {

// Example: x=1, y=2, index=0, 4 bits gives (7 + 6 + 0) % 16 = 13. The modulus keeps every index
// inside the table.
int paletteIndex(int x, int y, int index, int bits) { return (x * 7 + y * 3 + index * 5) % (1 << bits); }

}  // namespace

DibFrame patternFrame(int width, int height, int bits, int index) {
  DibFrame frame(width, height, bits, testPalette(bits));
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = frame.scanLine(y);
    for (int x = 0; x < width; ++x) {
      if (bits <= 8) {
        const int v = paletteIndex(x, y, index, bits);
        // Pixels are packed from the highest bits down. At 4 bits, x=0 gets shift 4 (high nibble)
        // and x=1 gets shift 8 - 4*2 = 0 (low nibble). Bits are OR-ed in, so each row byte must
        // start at zero.
        const int perByte = 8 / bits;
        const int shift = 8 - bits * (x % perByte + 1);
        row[x / perByte] = static_cast<std::uint8_t>(row[x / perByte] | (v << shift));
      } else {
        // Bytes are stored blue, green, red, and toRgb24 reads them back in that order. The casts
        // wrap, so x=30 gives 330, stored as 74.
        std::uint8_t* px = row + x * (bits / 8);
        px[0] = static_cast<std::uint8_t>(x * 11 + index * 3);
        px[1] = static_cast<std::uint8_t>(y * 13 + index);
        px[2] = static_cast<std::uint8_t>(x + y + index * 17);
        if (bits == 32) px[3] = 0xFF;
      }
    }
  }
  return frame;
}

std::vector<std::uint8_t> toRgb24(const DibFrame& frame) {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(static_cast<std::size_t>(frame.width()) * frame.height() * 3);
  const int bits = frame.bitCount();
  for (int y = 0; y < frame.height(); ++y) {
    const std::uint8_t* row = frame.scanLine(y);
    for (int x = 0; x < frame.width(); ++x) {
      if (bits <= 8) {
        const int perByte = 8 / bits;
        const int shift = 8 - bits * (x % perByte + 1);
        // This uses the same shift and mask as patternFrame. The mask (1 << bits) - 1 is 0xF at 4
        // bits, which isolates one pixel's index.
        const int v = (row[x / perByte] >> shift) & ((1 << bits) - 1);
        const avi::RGBQUAD& c = frame.colorTable()[static_cast<std::size_t>(v)];
        rgb.insert(rgb.end(), {c.rgbRed, c.rgbGreen, c.rgbBlue});
      } else {
        const std::uint8_t* px = row + x * (bits / 8);
        // Stored blue-green-red becomes red-green-blue; a 32-bit frame's fourth byte is skipped.
        rgb.insert(rgb.end(), {px[2], px[1], px[0]});
      }
    }
  }
  return rgb;
}

void recordPatternJob(TAviComposer& writer, int frames, int width, int height, int bits) {
  // The calls must come in this order: BeginVideo, one frame per index 0 .. frames-1, EndVideo,
  // then WriteOutput.
  writer.BeginVideo();
  for (int i = 0; i < frames; ++i) writer.AddBitmapFrame(patternFrame(width, height, bits, i), true);
  writer.EndVideo();
  writer.WriteOutput();
}

}  // namespace moravel::testing
