// Pictures kept as their file's bytes and decoded each time they are drawn (PNG, WebP, TIFF,
// GIF, HEIF): only the bytes stay in memory between frames, and a decoder that can shrink
// while it decodes does so to the size drawn.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QImage>
#include <QSize>

#include "engine/picture/area_reducer.h"
#include "engine/picture/declared_size.h"
#include "engine/picture/picture.h"

namespace moravel {

// Refuses a declared size of no pixels or more than kMaxDecodedPixels, naming the kind.
void checkDeclaredSize(const std::string& name, const char* kind, long long width, long long height);

class DecodedPicture : public Picture {
 public:
  void draw(QImage& canvas, const QRect& target) const final;
  bool isOpaque() const final { return opaque_; }

 protected:
  DecodedPicture(std::vector<std::uint8_t> bytes, const std::string& name, QSize size, bool opaque)
      : Picture(name, size.width(), size.height()), bytes_(std::move(bytes)), opaque_(opaque) {}
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  // The picture upright, either `wanted` in size (when the decoder shrinks while decoding)
  // or at its natural size; Format_RGB32 or Format_ARGB32_Premultiplied. Throws EngineError.
  virtual QImage decode(QSize wanted) const = 0;

 private:
  std::vector<std::uint8_t> bytes_;
  bool opaque_;
};

// Gathers the rows of an opaque picture as a decoder gives them (B, G, R, 255 per pixel),
// shrinking them to `wanted` as they arrive when wanted is smaller on both axes, so that
// memory stays near the size drawn; otherwise it keeps them at the natural size.
class RowSink {
 public:
  RowSink(QSize natural, QSize wanted, const std::string& name);
  void addRow(const std::uint8_t* bgrx);
  // The image so far (rows not yet given stay black).
  QImage take() { return std::move(image_); }

 private:
  QImage image_;
  std::unique_ptr<AreaReducer> reducer_;
  int row_ = 0;
};

}  // namespace moravel
