#include "engine/render/picture_frame.h"

#include <string>

#include "engine/composer/engine_error.h"
#include "engine/picture/picture.h"
#include "engine/render/frame_conversion.h"

namespace moravel {

QRect picturePlacement(int frameWidth, int frameHeight, int pictureWidth, int pictureHeight,
                       bool stretch) {
  if (stretch) return QRect(0, 0, frameWidth, frameHeight);
  // C++ integer division truncates toward zero, as the placement needs.
  return QRect((frameWidth - pictureWidth) / 2, (frameHeight - pictureHeight) / 2, pictureWidth,
               pictureHeight);
}

QImage renderPicture(const Picture& picture, int frameWidth, int frameHeight, bool stretch) {
  const std::string size = std::to_string(frameWidth) + " x " + std::to_string(frameHeight);
  if (frameWidth <= 0 || frameHeight <= 0) throw EngineError("Invalid frame size " + size);
  QImage canvas(frameWidth, frameHeight, QImage::Format_RGB32);
  if (canvas.isNull()) throw EngineError("Not enough memory for a frame of " + size);
  canvas.fill(Qt::black);
  picture.draw(canvas, picturePlacement(frameWidth, frameHeight, picture.width(),
                                        picture.height(), stretch));
  return canvas;
}

DibFrame renderPictureFrame(const Picture& picture, int frameWidth, int frameHeight,
                            bool stretch, TPixelFormat format) {
  const int bits = bitsPerPixel(format);
  if (bits == 0) throw EngineError("Pixelformat not supported");
  return toDibFrame(renderPicture(picture, frameWidth, frameHeight, stretch), bits);
}

}  // namespace moravel
