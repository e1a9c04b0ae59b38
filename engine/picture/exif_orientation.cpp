/*
 * Reads the EXIF Orientation tag from a JPEG APP1 payload and converts sizes, rectangles and
 * images between the stored and upright layouts. exifOrientation walks only the first IFD through
 * TiffReader, which bounds every read, so a truncated or malformed block yields 1. storedToUpright
 * builds the matrix that uprightRect uses and that storedRect uses inverted; turnUpright turns the
 * pixels themselves and must agree with that matrix.
 */
#include "engine/picture/exif_orientation.h"

#include <QTransform>

namespace moravel {
namespace {

// Reads TIFF integers in the byte order the EXIF block declares, never past its end.
class TiffReader {
 public:
  TiffReader(const std::uint8_t* data, std::size_t size, bool bigEndian)
      : data_(data), size_(size), bigEndian_(bigEndian) {}
  bool u16(std::size_t at, unsigned& out) const {
    // The second test is written as a subtraction so that at + 2 cannot overflow.
    if (at > size_ || size_ - at < 2) return false;
    out = bigEndian_ ? (data_[at] << 8 | data_[at + 1]) : (data_[at + 1] << 8 | data_[at]);
    return true;
  }
  bool u32(std::size_t at, std::uint32_t& out) const {
    unsigned hi = 0, lo = 0;
    // The half read first is the high one in big-endian order and the low one otherwise.
    if (!u16(at, bigEndian_ ? hi : lo) || !u16(at + 2, bigEndian_ ? lo : hi)) return false;
    out = (std::uint32_t{hi} << 16) | lo;
    return true;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  bool bigEndian_;
};

// Maps stored pixel coordinates to upright ones (pixel centres map onto pixel centres).
QTransform storedToUpright(QSize stored, int orientation) {
  const qreal w = stored.width(), h = stored.height();
  switch (orientation) {
    case 2: return QTransform(-1, 0, 0, 1, w, 0);   // mirrored left-right
    case 3: return QTransform(-1, 0, 0, -1, w, h);  // turned 180 degrees
    case 4: return QTransform(1, 0, 0, -1, 0, h);   // mirrored top-bottom
    case 5: return QTransform(0, 1, 1, 0, 0, 0);    // transposed
    // Example: for stored 4x3, x' = 3 - y and y' = x, so stored pixel (0,0,1,1) becomes upright
    // (2,0,1,1) of a 3x4 picture: the top left moves to the top right.
    case 6: return QTransform(0, 1, -1, 0, h, 0);   // turned 90 degrees clockwise
    case 7: return QTransform(0, -1, -1, 0, h, w);  // transversed
    case 8: return QTransform(0, -1, 1, 0, 0, w);   // turned 90 degrees anticlockwise
    default: return QTransform();
  }
}

}  // namespace

int exifOrientation(const std::uint8_t* app1, std::size_t size) {
  static constexpr std::uint8_t kExif[] = {'E', 'x', 'i', 'f', 0, 0};
  // Six bytes of the Exif signature plus the TIFF header, whose byte-order mark is at 0 and whose
  // first IFD offset is at 4.
  if (size < 6 + 8) return 1;
  for (int i = 0; i < 6; ++i) {
    if (app1[i] != kExif[i]) return 1;
  }
  const std::uint8_t* tiff = app1 + 6;
  const std::size_t tiffSize = size - 6;
  bool bigEndian;
  if (tiff[0] == 'M' && tiff[1] == 'M') bigEndian = true;
  else if (tiff[0] == 'I' && tiff[1] == 'I') bigEndian = false;
  else return 1;
  const TiffReader r(tiff, tiffSize, bigEndian);
  std::uint32_t ifd = 0;
  unsigned count = 0;
  // The IFD offset counts from the start of the TIFF header, as every offset here does.
  if (!r.u32(4, ifd) || !r.u16(ifd, count)) return 1;
  for (unsigned i = 0; i < count; ++i) {
    // Each entry is 12 bytes after the 2-byte count: tag, type, count, then a 4-byte value field.
    const std::size_t entry = std::size_t{ifd} + 2 + 12 * std::size_t{i};
    unsigned tag = 0, type = 0, value = 0;
    if (!r.u16(entry, tag) || !r.u16(entry + 2, type)) return 1;
    if (tag != 0x0112) continue;
    // A SHORT sits in the first two bytes of the value field in either byte order.
    if (type != 3 || !r.u16(entry + 8, value)) return 1;  // SHORT, stored in place
    return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
  }
  return 1;
}

QSize uprightSize(QSize stored, int orientation) {
  return swapsAxes(orientation) ? stored.transposed() : stored;
}

QRect uprightRect(const QRect& stored, QSize storedSize, int orientation) {
  const QRectF r = storedToUpright(storedSize, orientation).mapRect(QRectF(stored));
  // toAlignedRect rounds outward, so an edge that falls between pixels keeps every pixel it
  // touches.
  return r.toAlignedRect();
}

QRect storedRect(const QRect& upright, QSize stored, int orientation) {
  const QRectF r =
      storedToUpright(stored, orientation).inverted().mapRect(QRectF(upright));
  return r.toAlignedRect();
}

QImage turnUpright(const QImage& image, int orientation) {
  switch (orientation) {
    case 2: return image.mirrored(true, false);
    case 3: return image.mirrored(true, true);
    case 4: return image.mirrored(false, true);
    // QImage::transformed moves its result back to the origin, so these matrices need no
    // translation.
    case 5: return image.transformed(QTransform(0, 1, 1, 0, 0, 0));
    case 6: return image.transformed(QTransform().rotate(90));
    case 7: return image.transformed(QTransform(0, -1, -1, 0, 0, 0));
    case 8: return image.transformed(QTransform().rotate(270));
    default: return image;
  }
}

}  // namespace moravel
