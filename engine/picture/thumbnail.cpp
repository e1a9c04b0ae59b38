/*
 * Fits a picture's natural size into a box and renders it by loading the file and drawing over a
 * white canvas of that size.
 */
#include "engine/picture/thumbnail.h"

#include <QRect>

#include "engine/picture/picture.h"

namespace moravel {

QSize thumbnailSize(QSize natural, QSize box) {
  if (natural.width() <= box.width() && natural.height() <= box.height()) return natural.expandedTo({1, 1});
  // For example, 4000 x 3000 into 160 x 160 gives 160 x 120; an empty size still gives 1 x 1.
  return natural.scaled(box, Qt::KeepAspectRatio).expandedTo({1, 1});
}

QImage makeThumbnail(const std::string& path, QSize box) {
  const std::unique_ptr<Picture> picture = Picture::load(path);
  QImage thumbnail(thumbnailSize({picture->width(), picture->height()}, box), QImage::Format_RGB32);
  thumbnail.fill(Qt::white);
  picture->draw(thumbnail, thumbnail.rect());
  return thumbnail;
}

}  // namespace moravel
