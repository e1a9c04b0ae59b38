// PNG pictures through libspng: every colour type and bit depth (16-bit ones reduced to 8),
// palette and tRNS transparency. Like Qt's own PNG reader and FFmpeg's, it leaves a gAMA
// chunk's gamma unapplied (files of today are sRGB, where it changes nothing). A plain (not interlaced) opaque picture is decoded row by
// row and shrunk to the size drawn as the rows arrive; interlaced ones and ones with
// transparency are decoded whole.
#include <spng.h>

#include <memory>
#include <vector>

#include "engine/picture/decoded_picture.h"
#include "engine/picture/picture_loaders.h"

namespace moravel {
namespace {

struct SpngFree {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using SpngContext = std::unique_ptr<spng_ctx, SpngFree>;

// Chunks larger than this (text, profiles, unknown chunks; not image data) are refused.
constexpr std::size_t kMaxChunkBytes = 16u << 20;

std::string reason(int error) { return std::string("the PNG data cannot be decoded (") + spng_strerror(error) + ")"; }

// A context over the bytes with our limits set; its header read.
SpngContext openPng(const std::vector<std::uint8_t>& bytes, const std::string& name, spng_ihdr& ihdr) {
  SpngContext ctx(spng_ctx_new(0));
  if (!ctx) failPicture(name, "not enough memory for the PNG decoder");
  spng_set_image_limits(ctx.get(), 1u << 24, 1u << 24);
  spng_set_chunk_limits(ctx.get(), kMaxChunkBytes, 4 * kMaxChunkBytes);
  spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size());
  if (const int e = spng_get_ihdr(ctx.get(), &ihdr)) {
    failPicture(name, std::string("the file is not a PNG picture we can read (") + spng_strerror(e) + ")");
  }
  checkDeclaredSize(name, "PNG", ihdr.width, ihdr.height);
  return ctx;
}

class PngPicture final : public DecodedPicture {
 public:
  PngPicture(std::vector<std::uint8_t> bytes, const std::string& name, const spng_ihdr& ihdr, bool opaque)
      : DecodedPicture(std::move(bytes), name, QSize(static_cast<int>(ihdr.width), static_cast<int>(ihdr.height)), opaque),
        interlaced_(ihdr.interlace_method != 0) {}

 protected:
  QImage decode(QSize wanted) const override {
    spng_ihdr ihdr{};
    const SpngContext ctx = openPng(bytes(), name(), ihdr);
    const QSize natural(width(), height());
    if (!isOpaque() || interlaced_) return decodeWhole(ctx.get());
    if (const int e = spng_decode_image(ctx.get(), nullptr, 0, SPNG_FMT_RGBA8, SPNG_DECODE_PROGRESSIVE)) {
      fail(reason(e));
    }
    RowSink sink(natural, wanted, name());
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width()) * 4);
    for (int y = 0; y < height(); ++y) {
      const int e = spng_decode_row(ctx.get(), rgba.data(), rgba.size());
      if (e != 0 && e != SPNG_EOI) {
        // Data that ends early keeps the rows decoded so far, as for JPEG; nothing decoded at
        // all is an error.
        if (y == 0) fail(reason(e));
        break;
      }
      for (std::size_t x = 0; x < rgba.size(); x += 4) std::swap(rgba[x], rgba[x + 2]);
      sink.addRow(rgba.data());
      if (e == SPNG_EOI) break;
    }
    return sink.take();
  }

 private:
  QImage decodeWhole(spng_ctx* ctx) const {
    QImage image(width(), height(), QImage::Format_RGBA8888);
    if (image.isNull()) fail("not enough memory for the picture");
    const std::size_t size = static_cast<std::size_t>(image.bytesPerLine()) * static_cast<std::size_t>(height());
    std::size_t needed = 0;
    if (const int e = spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &needed)) fail(reason(e));
    if (needed != size) fail("the PNG picture has an unexpected row size");
    if (const int e = spng_decode_image(ctx, image.bits(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS)) fail(reason(e));
    // In place: both formats hold 32 bits a pixel.
    image.convertTo(isOpaque() ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    return image;
  }

  bool interlaced_;
};

}  // namespace

std::unique_ptr<Picture> loadPngPicture(std::vector<std::uint8_t> bytes, const std::string& name) {
  spng_ihdr ihdr{};
  bool opaque = false;
  {
    const SpngContext ctx = openPng(bytes, name, ihdr);
    spng_trns trns{};
    const bool alpha = ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA ||
                       ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    opaque = !alpha && spng_get_trns(ctx.get(), &trns) != 0;
  }
  return std::make_unique<PngPicture>(std::move(bytes), name, ihdr, opaque);
}

}  // namespace moravel
