// One picture drawn into one frame: stretched over the whole frame, fitted whole or filling it
// with its shape kept, or at its natural size centred on black.
#pragma once

#include <QImage>
#include <QRect>

#include "engine/frame/dib_frame.h"
#include "engine/frame/pixel_format.h"
#include "engine/render/framing.h"

namespace moravel {

class Picture;

// Where the picture goes: the whole frame when stretching; for fit and fill the picture's
// shape scaled (sides rounded to whole pixels, the frame's own side where the shapes agree) so
// that it lies within, or covers, the frame; at its natural size when centring. The
// rectangle sits at ((frame - rectangle) / 2) on each axis, the division truncating toward
// zero, so a larger one is cut evenly on both sides.
QRect picturePlacement(int frameWidth, int frameHeight, int pictureWidth, int pictureHeight,
                       Framing framing);
// stretch true: Framing::Stretch; false: Framing::Center.
QRect picturePlacement(int frameWidth, int frameHeight, int pictureWidth, int pictureHeight,
                       bool stretch);

// The picture drawn on a 32-bit canvas of the frame's size. Transparent parts of icons,
// metafiles and bitmaps with alpha show white when the picture is scaled (so black line art
// stays visible) and black when centred, like the rest of a centred frame; what a fitted
// picture leaves of the frame is black.
// Throws EngineError for a frame size that is not positive or too large to allocate.
QImage renderPicture(const Picture& picture, int frameWidth, int frameHeight, Framing framing);
QImage renderPicture(const Picture& picture, int frameWidth, int frameHeight, bool stretch);

// renderPicture turned into a frame bitmap of the given depth (pf1bit ... pf32bit).
DibFrame renderPictureFrame(const Picture& picture, int frameWidth, int frameHeight,
                            Framing framing, TPixelFormat format);
DibFrame renderPictureFrame(const Picture& picture, int frameWidth, int frameHeight,
                            bool stretch, TPixelFormat format);

// Draws pictures into frame bitmaps like renderPictureFrame, but keeps the canvas and the
// frame bitmap from one picture to the next: a recording of thousands of photos then takes
// (and has the system clear) these megabytes once, not once a picture.
class FrameRenderer {
 public:
  // The frame stays valid until the next render or release.
  const DibFrame& render(const Picture& picture, int frameWidth, int frameHeight, Framing framing,
                         TPixelFormat format);
  // Gives the memory back.
  void release();
  // Hands the last frame over; the next render takes new frame memory (or adopted memory).
  DibFrame takeFrame();
  // Takes a spent frame's memory for the next render, when the renderer holds none.
  void adopt(DibFrame&& spent);

 private:
  QImage canvas_;
  DibFrame frame_;
};

}  // namespace moravel
