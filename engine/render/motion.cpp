#include "engine/render/motion.h"

#include <cmath>

#include <QImage>
#include <QPainter>

#include "engine/base/engine_error.h"

namespace moravel {

namespace {

// How far off centre the smaller view lies, as a part of the room it has.
constexpr double kPanX = 0.6;
constexpr double kPanY = 0.3;

// The bitmap's bottom-up rows seen as a top-down image: the picture upside down. Source and
// frame are both seen so, so a view turned upside down maps one onto the other unturned.
QImage bottomUpView(const DibFrame& frame) {
  return QImage(frame.bits(), frame.width(), frame.height(), static_cast<qsizetype>(frame.stride()),
                QImage::Format_RGB32);
}

QImage bottomUpView(DibFrame& frame) {
  return QImage(frame.bits(), frame.width(), frame.height(), static_cast<qsizetype>(frame.stride()),
                QImage::Format_RGB32);
}

}  // namespace

QSize motionSourceSize(int frameWidth, int frameHeight, Framing framing) {
  if (framing == Framing::Center) return QSize(frameWidth, frameHeight);
  return QSize(static_cast<int>(std::ceil(frameWidth * kMotionSourceScale)),
               static_cast<int>(std::ceil(frameHeight * kMotionSourceScale)));
}

QRectF MotionPath::at(double t) const {
  const auto mix = [t](double a, double b) { return a + (b - a) * t; };
  return QRectF(QPointF(mix(from.left(), to.left()), mix(from.top(), to.top())),
                QPointF(mix(from.right(), to.right()), mix(from.bottom(), to.bottom())));
}

MotionPath motionPath(std::size_t index, QSize sourceSize, Framing framing) {
  const double w = sourceSize.width(), h = sourceSize.height();
  const QRectF whole(0, 0, w, h);
  const bool staysWhole = framing == Framing::Fit || framing == Framing::Center;
  // The other view: smaller within the source, or larger around it.
  const double scale = staysWhole ? kMotionZoom : 1 / kMotionZoom;
  const double vw = w * scale, vh = h * scale;
  // Room to move: the view's offset from centre is at most half the sides' difference.
  const double sign = index % 2 == 0 ? 1.0 : -1.0;
  const double dx = sign * kPanX * std::abs(w - vw) / 2, dy = sign * kPanY * std::abs(h - vh) / 2;
  const QRectF other((w - vw) / 2 + dx, (h - vh) / 2 + dy, vw, vh);
  if (index % 2 == 0) return {whole, other};
  return {other, whole};
}

void drawMotionFrame(const DibFrame& source, const MotionPath& path, double t, int frameWidth, int frameHeight,
                     DibFrame& out) {
  if (source.bitCount() != 32 || source.width() < 1 || source.height() < 1) {
    throw EngineError("Motion needs a 32-bit source");
  }
  if (out.width() != frameWidth || out.height() != frameHeight || out.bitCount() != 32) {
    out = DibFrame(frameWidth, frameHeight, 32);
  }
  const QImage from = bottomUpView(source);
  QImage into = bottomUpView(out);
  const QRectF view = path.at(t);
  // Upside down: the view's top edge measured from the source's bottom.
  const QRectF flipped(view.left(), source.height() - view.bottom(), view.width(), view.height());
  // The part of the view the source holds, and where in the frame it goes.
  const QRectF held = flipped & QRectF(0, 0, source.width(), source.height());
  const double sx = frameWidth / view.width(), sy = frameHeight / view.height();
  const QRectF target((held.left() - flipped.left()) * sx, (held.top() - flipped.top()) * sy, held.width() * sx,
                      held.height() * sy);
  if (!target.contains(QRectF(0, 0, frameWidth, frameHeight))) into.fill(Qt::black);
  QPainter painter(&into);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(target, from, held);
}

}  // namespace moravel
