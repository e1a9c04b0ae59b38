// Bitmaps and icons: decoded when loaded (they are small next to photos) and drawn with an
// area-averaging filter.
#pragma once

#include <QImage>

#include "engine/picture/picture.h"

namespace moravel {

class RasterPicture final : public Picture {
 public:
  RasterPicture(const std::string& name, QImage image)
      : Picture(name, image.width(), image.height()), image_(std::move(image)) {}
  void draw(QImage& canvas, const QRect& target) const override;

 private:
  QImage image_;
};

// No bitmap or icon we draw may hold more pixels than this (128 MB decoded, which is also
// where Qt's image readers stop by default).
constexpr long long kMaxRasterPixels = 32LL << 20;

}  // namespace moravel
