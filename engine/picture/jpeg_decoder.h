// JPEG decoding through the libjpeg API of libjpeg-turbo. This file pair is the only place
// that meets libjpeg's error path (setjmp/longjmp); everything outside sees JpegError.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include <QImage>
#include <QRect>
#include <QSize>

namespace moravel {

class JpegError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct JpegHeader {
  QSize stored;         // as the pixels are stored, before the EXIF orientation
  int orientation = 1;  // EXIF orientation, 1 to 8
};

// Reads the markers up to the first scan. Throws JpegError when they are not a JPEG header
// libjpeg accepts (12-bit and lossless pictures included).
JpegHeader readJpegHeader(const std::uint8_t* data, std::size_t size);

struct JpegDecoded {
  QImage image;        // Format_RGB32; null when the pixels went straight into the canvas
  QRect area;          // the part of the stored picture (full-size coordinates) it shows
  bool drawn = false;  // true when decoded straight into JpegCanvas
};

// Where the caller would put the result: when it comes out exactly `cover` in size and fits
// inside canvas (Format_RGB32 or Format_BGR888) at `at`, the rows are decoded straight into it.
struct JpegCanvas {
  QImage* canvas = nullptr;
  QPoint at;
};

// Decodes the picture at the smallest DCT scale (M/8) whose result still covers `cover`
// (stored orientation), then shrinks it to `cover` while the rows arrive (AreaReducer), so
// memory stays near the size of `cover` whatever the picture's size.
// `region`, when not null, limits the decoding at full scale to those stored pixels (rows
// outside it are skipped, columns cropped to the nearest block edges); `cover` is then
// ignored. A picture whose data ends early decodes as far as it goes (the rest grey, as
// viewers show it). Throws JpegError on data libjpeg cannot decode.
JpegDecoded decodeJpeg(const std::uint8_t* data, std::size_t size, QSize cover,
                       const QRect& region = QRect(), const JpegCanvas& into = {});

}  // namespace moravel
