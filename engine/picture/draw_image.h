// Drawing a decoded image into a canvas rectangle, with a proper area-averaging filter when
// the size changes.
#pragma once

#include <QImage>
#include <QRect>

namespace moravel {

// Draws image scaled into target (which may reach beyond the canvas) over canvas; alpha in
// the image lets the canvas show through.
void drawImageInto(QImage& canvas, const QImage& image, const QRect& target);

}  // namespace moravel
