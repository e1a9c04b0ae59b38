// GIF pictures through giflib: the first frame on the picture's canvas, its transparent
// colour and any canvas it leaves uncovered transparent. Only the records up to the first
// frame are read; the rest of an animation is never decoded.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/picture/decoded_picture.h"
#include "engine/picture/picture_loaders.h"

namespace moravel {
namespace {

struct MemoryReader {
  const std::vector<std::uint8_t>* bytes;
  std::size_t at = 0;
};

int readBytes(GifFileType* gif, GifByteType* out, int length) {
  auto* r = static_cast<MemoryReader*>(gif->UserData);
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(length, 0)), r->bytes->size() - r->at);
  std::memcpy(out, r->bytes->data() + r->at, n);
  r->at += n;
  return static_cast<int>(n);
}

struct GifClose {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};
using GifHandle = std::unique_ptr<GifFileType, GifClose>;

std::string errorText(int error) {
  const char* text = GifErrorString(error);
  return text ? text : "unknown error";
}

// The file opened and read up to the first frame's descriptor; transparent gets the
// transparent colour index its graphic control block gives (-1 for none).
GifHandle openAtFirstFrame(MemoryReader& reader, const std::string& name, int& transparent) {
  int error = 0;
  GifHandle gif(DGifOpen(&reader, readBytes, &error));
  if (!gif) failPicture(name, "the file is not a GIF picture we can read (" + errorText(error) + ")");
  transparent = -1;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) break;
    if (type == IMAGE_DESC_RECORD_TYPE) {
      if (DGifGetImageDesc(gif.get()) == GIF_ERROR) break;
      return gif;
    }
    if (type == TERMINATE_RECORD_TYPE) failPicture(name, "the GIF file holds no picture");
    if (type != EXTENSION_RECORD_TYPE) continue;
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) break;
    if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4) {
      GraphicsControlBlock gcb;
      if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK) transparent = gcb.TransparentColor;
    }
    while (block != nullptr) {
      if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) {
        failPicture(name, "the GIF data cannot be decoded (" + errorText(gif->Error) + ")");
      }
    }
  }
  failPicture(name, "the GIF data cannot be decoded (" + errorText(gif->Error) + ")");
}

// The canvas: the screen size, or the first frame's extent when the screen says none.
QSize canvasSize(const GifFileType& gif) {
  if (gif.SWidth > 0 && gif.SHeight > 0) return QSize(gif.SWidth, gif.SHeight);
  return QSize(gif.Image.Left + gif.Image.Width, gif.Image.Top + gif.Image.Height);
}

class GifPicture final : public DecodedPicture {
 public:
  GifPicture(std::vector<std::uint8_t> bytes, const std::string& name, QSize size, bool opaque)
      : DecodedPicture(std::move(bytes), name, size, opaque) {}

 protected:
  QImage decode(QSize) const override {
    MemoryReader reader{&bytes()};
    int transparent = -1;
    const GifHandle gif = openAtFirstFrame(reader, name(), transparent);
    const GifImageDesc& frame = gif->Image;
    const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (map == nullptr || map->Colors == nullptr) fail("the GIF picture has no colour table");
    if (frame.Width <= 0 || frame.Height <= 0 || static_cast<long long>(frame.Width) * frame.Height > kMaxDecodedPixels) {
      fail("the GIF frame has an impossible size");
    }
    QImage image(width(), height(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) fail("not enough memory for the picture");
    image.fill(Qt::transparent);
    std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
    // Interlaced frames come in four passes of rows.
    static constexpr int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    const int passes = frame.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
      const int start = frame.Interlace ? kStart[pass] : 0, step = frame.Interlace ? kStep[pass] : 1;
      for (int y = start; y < frame.Height; y += step) {
        // A frame whose data ends early keeps the rows it has, as viewers show it.
        if (DGifGetLine(gif.get(), line.data(), frame.Width) == GIF_ERROR) return image;
        const int row = frame.Top + y;
        if (row < 0 || row >= height()) continue;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(row));
        for (int x = 0; x < frame.Width; ++x) {
          const int column = frame.Left + x;
          if (column < 0 || column >= width()) continue;
          const int index = line[static_cast<std::size_t>(x)];
          if (index == transparent) continue;
          const GifColorType c = index < map->ColorCount ? map->Colors[index] : GifColorType{0, 0, 0};
          out[column] = qRgb(c.Red, c.Green, c.Blue);
        }
      }
    }
    return isOpaque() ? image.convertToFormat(QImage::Format_RGB32) : image;
  }
};

}  // namespace

std::unique_ptr<Picture> loadGifPicture(std::vector<std::uint8_t> bytes, const std::string& name) {
  QSize size;
  bool opaque = false;
  {
    MemoryReader reader{&bytes};
    int transparent = -1;
    const GifHandle gif = openAtFirstFrame(reader, name, transparent);
    size = canvasSize(*gif);
    checkDeclaredSize(name, "GIF", size.width(), size.height());
    const GifImageDesc& f = gif->Image;
    opaque = transparent < 0 && f.Left == 0 && f.Top == 0 && f.Width >= size.width() && f.Height >= size.height();
  }
  return std::make_unique<GifPicture>(std::move(bytes), name, size, opaque);
}

}  // namespace moravel
