#include "engine/render/picture_frame.h"

#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/engine_error.h"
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

namespace {

std::string sizeText(int frameWidth, int frameHeight) {
  return std::to_string(frameWidth) + " x " + std::to_string(frameHeight);
}

void checkFrameSize(int frameWidth, int frameHeight) {
  if (frameWidth <= 0 || frameHeight <= 0) throw EngineError("Invalid frame size " + sizeText(frameWidth, frameHeight));
}

void paintOn(QImage& canvas, const Picture& picture, bool stretch) {
  if (!stretch) {
    canvas.fill(Qt::black);
  } else if (!picture.isOpaque()) {
    // Line art on a transparent background (metafiles, icons) would vanish on black: show
    // it on white, as viewers of documents and pictures do.
    canvas.fill(Qt::white);
  }
  // A stretched opaque picture paints every pixel: clearing first would only cost time.
  picture.draw(canvas, picturePlacement(canvas.width(), canvas.height(), picture.width(),
                                        picture.height(), stretch));
}

// Makes `canvas` a 32-bit canvas of the frame's size (reusing it when it already is
// one) and draws the picture on it.
void paintFrame(QImage& canvas, const Picture& picture, int frameWidth, int frameHeight, bool stretch) {
  checkFrameSize(frameWidth, frameHeight);
  if (canvas.width() != frameWidth || canvas.height() != frameHeight ||
      canvas.format() != QImage::Format_RGB32) {
    canvas = QImage();  // the old canvas goes before the new one is taken
    canvas = QImage(frameWidth, frameHeight, QImage::Format_RGB32);
    if (canvas.isNull()) throw EngineError("Not enough memory for a frame of " + sizeText(frameWidth, frameHeight));
  }
  paintOn(canvas, picture, stretch);
}

// Turns the rows of a frame drawn top-down into the bitmap's bottom-up order.
void flipRows(DibFrame& frame) {
  const std::size_t stride = frame.stride();
  std::vector<std::uint8_t> spare(stride);
  for (int top = 0, bottom = frame.height() - 1; top < bottom; ++top, --bottom) {
    std::uint8_t* a = frame.bits() + static_cast<std::size_t>(top) * stride;
    std::uint8_t* b = frame.bits() + static_cast<std::size_t>(bottom) * stride;
    std::memcpy(spare.data(), a, stride);
    std::memcpy(a, b, stride);
    std::memcpy(b, spare.data(), stride);
  }
}

int frameBits(TPixelFormat format) {
  const int bits = bitsPerPixel(format);
  if (bits == 0) throw EngineError("Pixelformat not supported");
  return bits;
}

}  // namespace

QImage renderPicture(const Picture& picture, int frameWidth, int frameHeight, bool stretch) {
  QImage canvas;
  paintFrame(canvas, picture, frameWidth, frameHeight, stretch);
  return canvas;
}

DibFrame renderPictureFrame(const Picture& picture, int frameWidth, int frameHeight,
                            bool stretch, TPixelFormat format) {
  FrameRenderer renderer;
  renderer.render(picture, frameWidth, frameHeight, stretch, format);
  return renderer.takeFrame();
}

const DibFrame& FrameRenderer::render(const Picture& picture, int frameWidth, int frameHeight,
                                      bool stretch, TPixelFormat format) {
  const int bits = frameBits(format);
  if (bits < 24) {
    paintFrame(canvas_, picture, frameWidth, frameHeight, stretch);
    convertToDibFrame(canvas_, bits, frame_);
    return frame_;
  }
  // 24- and 32-bit pixels are drawn straight into the bitmap's own memory, seen as a
  // top-down image, and the rows turned over afterwards: no second canvas, no copy.
  checkFrameSize(frameWidth, frameHeight);
  canvas_ = QImage();
  if (frame_.width() != frameWidth || frame_.height() != frameHeight || frame_.bitCount() != bits) {
    frame_ = DibFrame();  // the old bitmap goes before the new one is taken
    try {
      frame_ = DibFrame(frameWidth, frameHeight, bits);
    } catch (const std::bad_alloc&) {
      throw EngineError("Not enough memory for a frame of " + sizeText(frameWidth, frameHeight));
    }
  }
  QImage view(frame_.bits(), frameWidth, frameHeight, static_cast<qsizetype>(frame_.stride()),
              bits == 24 ? QImage::Format_BGR888 : QImage::Format_RGB32);
  paintOn(view, picture, stretch);
  flipRows(frame_);
  return frame_;
}

DibFrame FrameRenderer::takeFrame() {
  DibFrame taken = std::move(frame_);
  frame_ = DibFrame();  // a moved-from bitmap is not promised to be empty
  return taken;
}

void FrameRenderer::adopt(DibFrame&& spent) {
  if (frame_.imageSize() == 0) frame_ = std::move(spent);
}

void FrameRenderer::release() {
  canvas_ = QImage();
  frame_ = DibFrame();
}

}  // namespace moravel
