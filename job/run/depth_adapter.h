// Frames drawn and blended at 24 or 32 bits, handed to a writer of a lower depth converted
// to it.
#pragma once

#include <QImage>

#include "engine/frame/pixel_format.h"
#include "engine/render/frame_conversion.h"
#include "engine/render/frame_pipeline.h"

namespace moravel::run {

class DepthAdapter {
 public:
  explicit DepthAdapter(TPixelFormat format) : bits_(bitsPerPixel(format)) {}
  // The depth the pictures are drawn and blended at.
  TPixelFormat drawingFormat(TPixelFormat format) const { return bits_ >= 24 ? format : TPixelFormat::pf32bit; }
  const DrawnPicture& operator()(const DrawnPicture& picture) {
    const DibFrame& frame = picture.frame;
    if (frame.bitCount() == bits_) return picture;
    const QImage bottomUp(frame.bits(), frame.width(), frame.height(), static_cast<qsizetype>(frame.stride()),
                          QImage::Format_RGB32);
    convertToDibFrame(bottomUp.mirrored(), bits_, converted_.frame);
    return converted_;
  }

 private:
  int bits_;
  DrawnPicture converted_;
};

}  // namespace moravel::run
