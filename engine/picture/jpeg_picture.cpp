// JPEG pictures: the file stays in memory as it is and is decoded only when drawn, at the
// size it is drawn at, and upright as its EXIF orientation says.
#include <utility>

#include "engine/picture/draw_image.h"
#include "engine/picture/exif_orientation.h"
#include "engine/picture/jpeg_decoder.h"
#include "engine/picture/picture_loaders.h"

namespace moravel {
namespace {

class JpegPicture final : public Picture {
 public:
  JpegPicture(std::vector<std::uint8_t> bytes, const std::string& name, const JpegHeader& header)
      : Picture(name, uprightSize(header.stored, header.orientation).width(),
                uprightSize(header.stored, header.orientation).height()),
        bytes_(std::move(bytes)),
        header_(header) {}

  // Every JPEG pixel is opaque, and a picture whose data ends early still fills its rows.
  bool isOpaque() const override { return true; }

  void draw(QImage& canvas, const QRect& target) const override {
    const QRect visible = target & canvas.rect();
    if (visible.isEmpty()) return;
    const QSize natural(width(), height());
    try {
      if (target.size() == natural) {
        // Drawn 1:1: decode only the stored pixels that land on the canvas.
        const QRect wanted = visible.translated(-target.topLeft());
        const QRect region = storedRect(wanted, header_.stored, header_.orientation);
        const JpegDecoded d = decodeJpeg(bytes_.data(), bytes_.size(), header_.stored, region);
        const QRect shown = uprightRect(d.area, header_.stored, header_.orientation);
        drawImageInto(canvas, turnUpright(d.image, header_.orientation),
                      shown.translated(target.topLeft()));
        return;
      }
      const QSize cover = swapsAxes(header_.orientation) ? target.size().transposed() : target.size();
      // An upright photo shrunk into a frame is decoded straight into it.
      const JpegCanvas into{header_.orientation == 1 ? &canvas : nullptr, target.topLeft()};
      const JpegDecoded d = decodeJpeg(bytes_.data(), bytes_.size(), cover, QRect(), into);
      if (!d.drawn) drawImageInto(canvas, turnUpright(d.image, header_.orientation), target);
    } catch (const JpegError& e) {
      fail(std::string("the JPEG data cannot be decoded (") + e.what() + ")");
    }
  }

 private:
  std::vector<std::uint8_t> bytes_;
  JpegHeader header_;
};

}  // namespace

std::unique_ptr<Picture> loadJpegPicture(std::vector<std::uint8_t> bytes, const std::string& name) {
  JpegHeader header;
  try {
    header = readJpegHeader(bytes.data(), bytes.size());
  } catch (const JpegError& e) {
    failPicture(name, std::string("the file is not a JPEG picture we can read (") + e.what() + ")");
  }
  return std::make_unique<JpegPicture>(std::move(bytes), name, header);
}

}  // namespace moravel
