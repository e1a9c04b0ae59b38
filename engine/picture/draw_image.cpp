#include "engine/picture/draw_image.h"

#include <QPainter>

namespace moravel {

void drawImageInto(QImage& canvas, const QImage& image, const QRect& target) {
  if (image.isNull() || !target.intersects(canvas.rect())) return;
  QPainter painter(&canvas);
  if (target.size() == image.size()) {
    painter.drawImage(target.topLeft(), image);
    return;
  }
  // QImage::scaled averages every source pixel when shrinking; the painter's filter samples
  // only a few and aliases on large reductions. Scaling into a target far larger than the
  // canvas would cost memory for pixels nobody sees, so that rare case is left to the painter.
  const long long targetArea = static_cast<long long>(target.width()) * target.height();
  const long long canvasArea = static_cast<long long>(canvas.width()) * canvas.height();
  if (targetArea <= 4 * canvasArea) {
    painter.drawImage(target.topLeft(), image.scaled(target.size(), Qt::IgnoreAspectRatio,
                                                     Qt::SmoothTransformation));
  } else {
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(target), image);
  }
}

}  // namespace moravel
