/*
 * Holds an uncompressed bottom-up bitmap with its colour table, builds its BITMAPINFOHEADER, and
 * checks that depth, size, table and pixel bytes agree.
 */
#include "engine/frame/dib_frame.h"

namespace moravel {

DibFrame::DibFrame(int width, int height, int bitCount, std::vector<avi::RGBQUAD> colorTable)
    : width_(width), height_(height), bitCount_(bitCount), colorTable_(std::move(colorTable)) {
  // A non-positive size leaves no pixel bytes, which isValid then refuses. A 3-pixel 24-bit row
  // takes (72 + 31) / 32 × 4 = 12 bytes.
  if (width > 0 && height > 0) bits_.assign(strideFor(width, bitCount) * height, 0);
}

avi::BITMAPINFOHEADER DibFrame::header() const {
  avi::BITMAPINFOHEADER h;
  h.biWidth = width_;
  h.biHeight = height_;
  h.biPlanes = 1;
  h.biBitCount = static_cast<std::uint16_t>(bitCount_);
  h.biCompression = 0;
  h.biSizeImage = static_cast<std::uint32_t>(bits_.size());
  h.biClrUsed = static_cast<std::uint32_t>(colorTable_.size());
  return h;
}

bool DibFrame::isValid() const {
  if (width_ <= 0 || height_ <= 0) return false;
  switch (bitCount_) {
    case 1: case 4: case 8:
      // Palette depths need exactly 2^bits entries: 2, 16 or 256.
      if (colorTable_.size() != (std::size_t{1} << bitCount_)) return false;
      break;
    case 24: case 32:
      if (!colorTable_.empty()) return false;
      break;
    default:
      return false;
  }
  return bits_.size() == stride() * static_cast<std::size_t>(height_);
}

}  // namespace moravel
