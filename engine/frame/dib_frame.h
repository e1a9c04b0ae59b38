// A device-independent frame bitmap exactly as it goes into an AVI file: rows bottom-up,
// each padded to a multiple of 4 bytes, and a colour table for 1-, 4- and 8-bit frames.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/avi/avi_types.h"

namespace moravel {

class DibFrame {
 public:
  DibFrame() = default;
  // A frame of width x height at bitCount (1, 4, 8, 24 or 32), every byte zero, with the
  // given colour table (2, 16 or 256 entries for 1, 4 and 8 bits, none otherwise).
  DibFrame(int width, int height, int bitCount, std::vector<avi::RGBQUAD> colorTable = {});

  int width() const { return width_; }
  int height() const { return height_; }
  int bitCount() const { return bitCount_; }
  // Bytes per row, padded to 4.
  std::size_t stride() const { return strideFor(width_, bitCount_); }
  std::size_t imageSize() const { return bits_.size(); }
  const std::vector<avi::RGBQUAD>& colorTable() const { return colorTable_; }
  std::vector<avi::RGBQUAD>& colorTable() { return colorTable_; }
  const std::uint8_t* bits() const { return bits_.data(); }
  std::uint8_t* bits() { return bits_.data(); }
  // Row y counted from the top of the picture (stored bottom-up).
  std::uint8_t* scanLine(int y) { return bits_.data() + (height_ - 1 - y) * stride(); }
  const std::uint8_t* scanLine(int y) const { return bits_.data() + (height_ - 1 - y) * stride(); }
  // The header that describes this frame uncompressed: size 40, positive height (rows
  // bottom-up), biClrUsed = the number of colour-table entries.
  avi::BITMAPINFOHEADER header() const;
  // True when it holds a usable bitmap: a supported depth, a positive size, pixel bytes
  // and colour table that match.
  bool isValid() const;

  static std::size_t strideFor(int width, int bitCount) {
    return ((static_cast<std::size_t>(width) * bitCount + 31) / 32) * 4;
  }

 private:
  int width_ = 0;
  int height_ = 0;
  int bitCount_ = 0;
  std::vector<avi::RGBQUAD> colorTable_;
  std::vector<std::uint8_t> bits_;
};

}  // namespace moravel
