// A slow zoom and pan over a still picture: each frame shows a rectangle of a source drawn
// larger than the frame (the picture placed with the job's framing), scaled to the frame with
// bilinear filtering at sub-pixel precision, so the picture glides without steps or shimmer.
#pragma once

#include <cstddef>

#include <QRectF>
#include <QSize>

#include "engine/frame/dib_frame.h"
#include "engine/render/framing.h"

namespace moravel {

// The source a picture under motion is drawn into: the frame scaled by kMotionSourceScale,
// rounded up (the frame's own size when centred, so the picture keeps its natural size).
// Large photos are decoded once at this size, never again per frame.
inline constexpr double kMotionSourceScale = 1.5;
// How far the view zooms over a picture's time: the smaller view is 1 / kMotionZoom of the larger.
inline constexpr double kMotionZoom = 1.1;

QSize motionSourceSize(int frameWidth, int frameHeight, Framing framing);

// The two views of picture `index` within a source of sourceSize, as rectangles of source
// pixels: the view moves in a straight line from `from` to `to`. With fill and stretch
// both views lie within the source, so the picture always covers the frame; with fit and
// center both hold the whole source, so the picture always stays whole. Even pictures move
// one way (fill: in, fit: out) and to the lower right, odd ones the other way; the same
// index gives the same path.
struct MotionPath {
  QRectF from;
  QRectF to;
  QRectF at(double t) const;  // t 0..1
};
MotionPath motionPath(std::size_t index, QSize sourceSize, Framing framing);

// The view of path at t drawn from source (a 32-bit bitmap of sourceSize) into out (made a
// 32-bit frame of frameWidth x frameHeight when it is not); what lies outside the source is
// black.
void drawMotionFrame(const DibFrame& source, const MotionPath& path, double t, int frameWidth, int frameHeight,
                     DibFrame& out);

}  // namespace moravel
