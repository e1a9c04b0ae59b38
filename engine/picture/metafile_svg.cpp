/*
 * Reads the fixed headers of enhanced and plain metafiles, refusing files that are not metafiles
 * and finding their natural size at 96 pixels per inch. readEmfHeader prefers the frame and falls
 * back to the pixel bounds. readWmfHeader takes its size only from the optional placeable header,
 * then checks the standard header after it. Both pass sizes through sizeIfSane.
 */
#include "engine/picture/metafile_svg.h"

#include <cmath>
#include <cstdlib>

#include "engine/base/riff_bytes.h"

namespace moravel {
namespace {

using avi::getU16;
using avi::getU32;
std::int32_t sle32(const std::uint8_t* p) { return static_cast<std::int32_t>(getU32(p)); }
std::int16_t sle16(const std::uint8_t* p) { return static_cast<std::int16_t>(getU16(p)); }

// Bigger than any page or poster a metafile describes at 96 pixels per inch.
constexpr double kMaxNaturalSide = 30000;

QSize sizeIfSane(double w, double h) {
  // The negated test also refuses NaN; an empty QSize means no usable size.
  if (!(w >= 1 && h >= 1 && w <= kMaxNaturalSide && h <= kMaxNaturalSide)) return {};
  return QSize(static_cast<int>(std::lround(w)), static_cast<int>(std::lround(h)));
}

}  // namespace

MetafileHeader readEmfHeader(const std::uint8_t* data, std::size_t size) {
  // EMR_HEADER: type 1, record size, bounds (device pixels), frame (0.01 mm), " EMF".
  if (size < 88 || getU32(data) != 1 || getU32(data + 40) != 0x464D4520) {
    return {{}, "the file is not an enhanced metafile"};
  }
  const std::uint32_t headerSize = getU32(data + 4);
  if (headerSize < 88 || headerSize > size || headerSize % 4 != 0) {
    return {{}, "the metafile header is damaged"};
  }
  // The frame is in 0.01 mm, 2540 to the inch: a frame 25400 wide gives 960 pixels. Doubles keep
  // the subtraction from overflowing.
  const double frameW = (static_cast<double>(sle32(data + 32)) - sle32(data + 24)) * 96 / 2540;
  const double frameH = (static_cast<double>(sle32(data + 36)) - sle32(data + 28)) * 96 / 2540;
  QSize natural = sizeIfSane(frameW, frameH);
  if (natural.isEmpty()) {
    // Bounds are inclusive: left 0, right 99 gives 100 pixels.
    natural = sizeIfSane(static_cast<double>(sle32(data + 16)) - sle32(data + 8) + 1,
                         static_cast<double>(sle32(data + 20)) - sle32(data + 12) + 1);
  }
  if (natural.isEmpty()) return {{}, "the metafile header gives no usable picture size"};
  return {natural, {}};
}

MetafileHeader readWmfHeader(const std::uint8_t* data, std::size_t size) {
  QSize natural;
  std::size_t at = 0;
  if (size >= 22 && getU32(data) == 0x9AC6CDD7) {  // placeable header: bounds and units per inch
    const double inch = getU16(data + 14);
    if (inch > 0) {
      // Bounds 0 to 1440 at 1440 units per inch give 96 pixels; abs allows reversed bounds.
      natural = sizeIfSane(std::abs(sle16(data + 10) - sle16(data + 6)) * 96 / inch,
                           std::abs(sle16(data + 12) - sle16(data + 8)) * 96 / inch);
    }
    at = 22;
  }
  if (size < at + 18 || (getU16(data + at) != 1 && getU16(data + at) != 2) || getU16(data + at + 2) != 9) {
    return {{}, "the file is not a Windows metafile"};
  }
  // A plain metafile without a placeable header yields an empty size here, and loadWmfPicture then
  // takes the converter's.
  return {natural, {}};
}

}  // namespace moravel
