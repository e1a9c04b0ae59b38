/*
 * Holds helpers decoders share: a size check that throws through failPicture, drawing a decoded
 * picture into a canvas, and RowSink. RowSink takes decoded rows one at a time and copies them
 * into an image of natural size or shrinks them through AreaReducer.
 */
#include "engine/picture/decoded_picture.h"

#include <cstring>

#include "engine/picture/draw_image.h"

namespace moravel {

void checkDeclaredSize(const std::string& name, const char* kind, long long width, long long height) {
  if (const std::string problem = declaredSizeProblem(kind, width, height); !problem.empty()) failPicture(name, problem);
}

void DecodedPicture::draw(QImage& canvas, const QRect& target) const {
  // Nothing is decoded when the target misses the canvas.
  if ((target & canvas.rect()).isEmpty()) return;
  const QImage image = decode(target.size());
  drawImageInto(canvas, image, target);
}

RowSink::RowSink(QSize natural, QSize wanted, const std::string& name) {
  // Shrinks only to a smaller, non-empty size; an empty or larger wanted size keeps the natural
  // one.
  const bool shrink = wanted.width() > 0 && wanted.height() > 0 && wanted.width() <= natural.width() &&
                      wanted.height() <= natural.height() && wanted != natural;
  image_ = QImage(shrink ? wanted : natural, QImage::Format_RGB32);
  if (image_.isNull()) failPicture(name, "not enough memory for the picture");
  // Rows that never arrive stay black.
  image_.fill(Qt::black);
  if (shrink) {
    reducer_ = std::make_unique<AreaReducer>(natural.width(), natural.height(), wanted.width(), wanted.height());
  }
}

void RowSink::addRow(const std::uint8_t* bgrx) {
  if (reducer_) {
    reducer_->addRow(bgrx, image_.bits(), static_cast<std::size_t>(image_.bytesPerLine()));
  } else if (row_ < image_.height()) {
    std::memcpy(image_.scanLine(row_), bgrx, static_cast<std::size_t>(image_.width()) * 4);
  }
  ++row_;
}

}  // namespace moravel
