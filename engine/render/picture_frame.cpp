#include "engine/render/picture_frame.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include <QPainter>

#include "engine/base/engine_error.h"
#include "engine/picture/picture.h"
#include "engine/render/frame_conversion.h"

namespace moravel {

namespace {

Framing framingOf(bool stretch) { return stretch ? Framing::Stretch : Framing::Center; }

// round(a * b / c) for positive numbers, in 64 bits so that no product overflows.
int scaledSide(std::int64_t a, std::int64_t b, std::int64_t c) {
  return static_cast<int>(std::max<std::int64_t>(1, (2 * a * b + c) / (2 * c)));
}

}  // namespace

QRect picturePlacement(int frameWidth, int frameHeight, int pictureWidth, int pictureHeight,
                       Framing framing) {
  if (framing == Framing::Stretch) return QRect(0, 0, frameWidth, frameHeight);
  int width = pictureWidth;
  int height = pictureHeight;
  if (framing != Framing::Center && pictureWidth > 0 && pictureHeight > 0) {
    // The picture is wider for the frame's shape when frameWidth / frameHeight < pictureWidth / pictureHeight.
    const bool wider = std::int64_t{frameWidth} * pictureHeight <= std::int64_t{frameHeight} * pictureWidth;
    if (wider == (framing == Framing::Fit)) {
      width = frameWidth;
      height = scaledSide(pictureHeight, frameWidth, pictureWidth);
    } else {
      height = frameHeight;
      width = scaledSide(pictureWidth, frameHeight, pictureHeight);
    }
  }
  // C++ integer division truncates toward zero, as the placement needs.
  return QRect((frameWidth - width) / 2, (frameHeight - height) / 2, width, height);
}

QRect picturePlacement(int frameWidth, int frameHeight, int pictureWidth, int pictureHeight,
                       bool stretch) {
  return picturePlacement(frameWidth, frameHeight, pictureWidth, pictureHeight, framingOf(stretch));
}

namespace {

std::string sizeText(int frameWidth, int frameHeight) {
  return std::to_string(frameWidth) + " x " + std::to_string(frameHeight);
}

void checkFrameSize(int frameWidth, int frameHeight) {
  if (frameWidth <= 0 || frameHeight <= 0) throw EngineError("Invalid frame size " + sizeText(frameWidth, frameHeight));
}

void paintOn(QImage& canvas, const Picture& picture, Framing framing) {
  const QRect place = picturePlacement(canvas.width(), canvas.height(), picture.width(), picture.height(), framing);
  if (framing == Framing::Center) {
    canvas.fill(Qt::black);
  } else {
    // An opaque picture covering the frame paints every pixel: clearing first would only cost time.
    if (!place.contains(canvas.rect())) canvas.fill(Qt::black);
    if (!picture.isOpaque()) {
      // Line art on a transparent background (metafiles, icons) would vanish on black: show
      // it on white, as viewers of documents and pictures do.
      const QRect under = place & canvas.rect();
      if (under == canvas.rect()) {
        canvas.fill(Qt::white);
      } else {
        QPainter painter(&canvas);
        painter.fillRect(under, Qt::white);
      }
    }
  }
  picture.draw(canvas, place);
}

// Makes `canvas` a 32-bit canvas of the frame's size (reusing it when it already is
// one) and draws the picture on it.
void paintFrame(QImage& canvas, const Picture& picture, int frameWidth, int frameHeight, Framing framing) {
  checkFrameSize(frameWidth, frameHeight);
  if (canvas.width() != frameWidth || canvas.height() != frameHeight ||
      canvas.format() != QImage::Format_RGB32) {
    canvas = QImage();  // the old canvas goes before the new one is taken
    canvas = QImage(frameWidth, frameHeight, QImage::Format_RGB32);
    if (canvas.isNull()) throw EngineError("Not enough memory for a frame of " + sizeText(frameWidth, frameHeight));
  }
  paintOn(canvas, picture, framing);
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

QImage renderPicture(const Picture& picture, int frameWidth, int frameHeight, Framing framing) {
  QImage canvas;
  paintFrame(canvas, picture, frameWidth, frameHeight, framing);
  return canvas;
}

QImage renderPicture(const Picture& picture, int frameWidth, int frameHeight, bool stretch) {
  return renderPicture(picture, frameWidth, frameHeight, framingOf(stretch));
}

DibFrame renderPictureFrame(const Picture& picture, int frameWidth, int frameHeight,
                            Framing framing, TPixelFormat format) {
  FrameRenderer renderer;
  renderer.render(picture, frameWidth, frameHeight, framing, format);
  return renderer.takeFrame();
}

DibFrame renderPictureFrame(const Picture& picture, int frameWidth, int frameHeight,
                            bool stretch, TPixelFormat format) {
  return renderPictureFrame(picture, frameWidth, frameHeight, framingOf(stretch), format);
}

const DibFrame& FrameRenderer::render(const Picture& picture, int frameWidth, int frameHeight,
                                      Framing framing, TPixelFormat format) {
  const int bits = frameBits(format);
  if (bits < 24) {
    paintFrame(canvas_, picture, frameWidth, frameHeight, framing);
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
  paintOn(view, picture, framing);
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
