// HEIF (HEIC) and AVIF pictures through libheif: the primary image, turned and mirrored as
// the file says (libheif applies its transformations), 10- and 12-bit ones reduced to 8 bits.
// An opaque picture's rows are shrunk to the size drawn as they are converted.
#include <libheif/heif.h>

#include <memory>

#include "engine/picture/decoded_picture.h"
#include "engine/picture/picture_loaders.h"
#include "engine/picture/picture_sniffing.h"

namespace moravel {
namespace {

struct ContextFree {
  void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleFree {
  void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageFree {
  void operator()(heif_image* i) const { heif_image_release(i); }
};
struct OptionsFree {
  void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};

// libheif loads its decoder plugins once per process.
void initHeif() {
  static const bool ready = [] {
    heif_init(nullptr);
    return true;
  }();
  (void)ready;
}

struct Opened {
  std::unique_ptr<heif_context, ContextFree> context;
  std::unique_ptr<heif_image_handle, HandleFree> primary;
};

// The file's primary image, its declared size checked. The context refuses images (grids
// included) beyond our pixel limit by their declared size, before it allocates for them.
Opened openPrimary(const std::vector<std::uint8_t>& bytes, const std::string& name, const char* kind) {
  initHeif();
  Opened o;
  o.context.reset(heif_context_alloc());
  if (!o.context) failPicture(name, "not enough memory for the HEIF decoder");
  heif_context_set_maximum_image_size_limit(o.context.get(), 8192);  // 8192 squared: kMaxDecodedPixels
  heif_error e = heif_context_read_from_memory_without_copy(o.context.get(), bytes.data(), bytes.size(), nullptr);
  if (e.code != heif_error_Ok) {
    failPicture(name, std::string("the file is not a ") + kind + " picture we can read (" + e.message + ")");
  }
  heif_image_handle* handle = nullptr;
  e = heif_context_get_primary_image_handle(o.context.get(), &handle);
  o.primary.reset(handle);
  if (e.code != heif_error_Ok || !handle) {
    failPicture(name, std::string("the ") + kind + " file has no primary image (" + e.message + ")");
  }
  checkDeclaredSize(name, kind, heif_image_handle_get_width(handle), heif_image_handle_get_height(handle));
  return o;
}

class HeifPicture final : public DecodedPicture {
 public:
  HeifPicture(std::vector<std::uint8_t> bytes, const std::string& name, QSize size, bool opaque, const char* kind)
      : DecodedPicture(std::move(bytes), name, size, opaque), kind_(kind) {}

 protected:
  QImage decode(QSize wanted) const override {
    const Opened o = openPrimary(bytes(), name(), kind_);
    const std::unique_ptr<heif_decoding_options, OptionsFree> options(heif_decoding_options_alloc());
    if (!options) fail("not enough memory for the HEIF decoder");
    options->convert_hdr_to_8bit = 1;
    heif_image* decoded = nullptr;
    const heif_error e = heif_decode_image(o.primary.get(), &decoded, heif_colorspace_RGB,
                                           isOpaque() ? heif_chroma_interleaved_RGB : heif_chroma_interleaved_RGBA,
                                           options.get());
    const std::unique_ptr<heif_image, ImageFree> image(decoded);
    if (e.code != heif_error_Ok || !image) fail(std::string("the ") + kind_ + " data cannot be decoded (" + e.message + ")");
    const heif_channel channel = heif_channel_interleaved;
    if (heif_image_get_width(image.get(), channel) != width() || heif_image_get_height(image.get(), channel) != height() ||
        heif_image_get_bits_per_pixel_range(image.get(), channel) != 8) {
      fail(std::string("the ") + kind_ + " picture decodes to another size than it declares");
    }
    int stride = 0;
    const std::uint8_t* plane = heif_image_get_plane_readonly(image.get(), channel, &stride);
    if (!plane) fail(std::string("the ") + kind_ + " data cannot be decoded");
    if (!isOpaque()) {
      const bool premultiplied = heif_image_handle_is_premultiplied_alpha(o.primary.get()) != 0;
      const QImage rgba(plane, width(), height(), stride,
                        premultiplied ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGBA8888);
      return rgba.convertToFormat(QImage::Format_ARGB32_Premultiplied);  // a copy: the plane goes with image
    }
    RowSink sink(QSize(width(), height()), wanted, name());
    std::vector<std::uint8_t> bgrx(static_cast<std::size_t>(width()) * 4, 255);
    for (int y = 0; y < height(); ++y) {
      const std::uint8_t* in = plane + static_cast<std::ptrdiff_t>(y) * stride;
      for (int x = 0; x < width(); ++x) {
        bgrx[4 * x] = in[3 * x + 2];
        bgrx[4 * x + 1] = in[3 * x + 1];
        bgrx[4 * x + 2] = in[3 * x];
      }
      sink.addRow(bgrx.data());
    }
    return sink.take();
  }

 private:
  const char* kind_;
};

}  // namespace

std::unique_ptr<Picture> loadHeifPicture(std::vector<std::uint8_t> bytes, const std::string& name) {
  const char* sniffed = sniffPictureKindName(bytes.data(), bytes.size());
  const char* kind = sniffed != nullptr && std::string(sniffed) == "AVIF" ? "AVIF" : "HEIF";
  QSize size;
  bool opaque = true;
  {
    const Opened o = openPrimary(bytes, name, kind);
    size = QSize(heif_image_handle_get_width(o.primary.get()), heif_image_handle_get_height(o.primary.get()));
    opaque = heif_image_handle_has_alpha_channel(o.primary.get()) == 0;
  }
  return std::make_unique<HeifPicture>(std::move(bytes), name, size, opaque, kind);
}

}  // namespace moravel
