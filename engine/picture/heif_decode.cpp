/*
 * Decodes the primary image of a HEIF or AVIF file held in memory into B, G, R, A rows, shrunk to
 * a wanted size. openPrimary sets up the libheif context and checks the declared size;
 * decodeOpened decodes 8-bit interleaved RGB or RGBA and feeds each row to Rows, which converts it
 * and area-averages it. guarded turns Problem exceptions and allocation failures from both steps
 * into DecodedPixels::problem, so neither entry point throws for those.
 */
#include "engine/picture/heif_decode.h"

#include <libheif/heif.h>

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/picture/area_reducer.h"
#include "engine/picture/declared_size.h"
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

// Why the picture cannot be read; thrown inside, returned as DecodedPixels::problem.
struct Problem {
  std::string text;
};

// The context reads the caller's bytes without copying them, so they must outlive it; primary is
// declared after context, so it is released first.
struct Opened {
  const char* kind = "HEIF";  // in messages: "HEIF" or "AVIF"
  std::unique_ptr<heif_context, ContextFree> context;
  std::unique_ptr<heif_image_handle, HandleFree> primary;
  int width = 0;
  int height = 0;
  bool alpha = false;
};

// The file's primary image, its declared size checked. The context refuses images (grids
// included) beyond our pixel limit by their declared size, before it allocates for them.
Opened openPrimary(const std::uint8_t* data, std::size_t size) {
  initHeif();
  Opened o;
  const char* sniffed = sniffPictureKindName(data, size);
  // Only the name used in messages depends on the sniffed kind; the decoding steps are the same
  // for both.
  if (sniffed != nullptr && std::string(sniffed) == "AVIF") o.kind = "AVIF";
  const std::string kind = o.kind;
  o.context.reset(heif_context_alloc());
  if (!o.context) throw Problem{"not enough memory for the HEIF decoder"};
  heif_context_set_maximum_image_size_limit(o.context.get(),
                                            8192);  // 8192 squared: kMaxDecodedPixels
  heif_error e = heif_context_read_from_memory_without_copy(o.context.get(), data, size, nullptr);
  if (e.code != heif_error_Ok)
    throw Problem{"the file is not a " + kind + " picture we can read (" + e.message + ")"};
  heif_image_handle* handle = nullptr;
  e = heif_context_get_primary_image_handle(o.context.get(), &handle);
  o.primary.reset(handle);
  if (e.code != heif_error_Ok || !handle)
    throw Problem{"the " + kind + " file has no primary image (" + e.message + ")"};
  o.width = heif_image_handle_get_width(handle);
  o.height = heif_image_handle_get_height(handle);
  // A declared size with no pixels or beyond the limit is refused here, before any pixels are
  // decoded.
  if (std::string problem = declaredSizeProblem(o.kind, o.width, o.height); !problem.empty())
    throw Problem{problem};
  o.alpha = heif_image_handle_has_alpha_channel(handle) != 0;
  return o;
}

// Colours times alpha, rounded to nearest.
std::uint8_t premultiply(std::uint8_t colour, std::uint8_t alpha) {
  // (t + t/256) / 256 approximates t / 255. Example: 255 and 255 give 255; 128 and 128 give 64,
  // where 128 * 128 / 255 = 64.25.
  const unsigned t = static_cast<unsigned>(colour) * alpha + 128;
  return static_cast<std::uint8_t>((t + (t >> 8)) >> 8);
}

// Gathers the decoded rows (R, G, B or R, G, B, A) as B, G, R, A rows of the size wanted,
// shrinking by area averaging as they arrive. Transparent pictures shrink with their colours
// premultiplied; their alpha is averaged alike (in a reducer of its own) and put back.
class Rows {
 public:
  // bgra_ starts at 255 everywhere, so the alpha bytes of an opaque picture, which add never
  // writes, stay at 255.
  Rows(PixelSize natural, PixelSize out, bool alpha, bool premultiplied)
      : natural_(natural),
        out_(out),
        alpha_(alpha),
        premultiplied_(premultiplied),
        bgra_(static_cast<std::size_t>(natural.width) * 4, 255) {
    pixels_.resize(static_cast<std::size_t>(out.width) * out.height * 4);
    // Reducers exist only when shrinking; at natural size add copies rows straight into pixels_.
    if (out != natural) {
      colours_ =
          std::make_unique<AreaReducer>(natural.width, natural.height, out.width, out.height);
      if (alpha) {
        alphas_ =
            std::make_unique<AreaReducer>(natural.width, natural.height, out.width, out.height, 3);
        alphaRows_.resize(static_cast<std::size_t>(out.width) * out.height * 3);
        alphaSource_.resize(static_cast<std::size_t>(natural.width) * 4);
      }
    }
  }

  // in is one natural row of R, G, B (3 bytes a pixel) or R, G, B, A (4 bytes); call it once per
  // natural row, top to bottom, before take.
  void add(const std::uint8_t* in) {
    const int width = natural_.width;
    if (!alpha_) {
      for (int x = 0; x < width; ++x) {
        bgra_[4 * x] = in[3 * x + 2];
        bgra_[4 * x + 1] = in[3 * x + 1];
        bgra_[4 * x + 2] = in[3 * x];
      }
    } else {
      for (int x = 0; x < width; ++x) {
        const std::uint8_t a = in[4 * x + 3];
        for (int c = 0; c < 3; ++c)
          bgra_[4 * x + c] = premultiplied_ ? in[4 * x + 2 - c] : premultiply(in[4 * x + 2 - c], a);
        bgra_[4 * x + 3] = a;
      }
    }
    const std::size_t stride = static_cast<std::size_t>(out_.width) * 4;
    if (!colours_) {
      // Without a reducer, out equals natural, so one row fills exactly one stride of pixels_ at
      // row_.
      std::copy(bgra_.begin(), bgra_.end(),
                pixels_.begin() + static_cast<std::ptrdiff_t>(row_ * stride));
    } else {
      colours_->addRow(bgra_.data(), pixels_.data(), stride);
      if (alphas_) {
        for (int x = 0; x < width; ++x)
          std::fill_n(alphaSource_.begin() + 4 * x, 4, bgra_[4 * x + 3]);
        alphas_->addRow(alphaSource_.data(), alphaRows_.data(),
                        static_cast<std::size_t>(out_.width) * 3);
      }
    }
    ++row_;
  }

  std::vector<std::uint8_t> take() {
    if (alphas_) {
      // Each averaged colour is at most its averaged alpha, as before averaging.
      for (std::size_t i = 0, n = static_cast<std::size_t>(out_.width) * out_.height; i < n; ++i) {
        const std::uint8_t a = alphaRows_[3 * i];
        for (int c = 0; c < 3; ++c) pixels_[4 * i + c] = std::min(pixels_[4 * i + c], a);
        pixels_[4 * i + 3] = a;
      }
    }
    // pixels_ is moved out, so take is meant to be called once.
    return std::move(pixels_);
  }

 private:
  PixelSize natural_, out_;
  bool alpha_, premultiplied_;
  std::vector<std::uint8_t> bgra_;  // the row being added, B, G, R, A
  std::vector<std::uint8_t> pixels_;
  std::unique_ptr<AreaReducer> colours_, alphas_;
  std::vector<std::uint8_t> alphaRows_, alphaSource_;
  std::size_t row_ = 0;
};

DecodedPixels decodeOpened(const Opened& o, PixelSize wanted) {
  const std::string kind = o.kind;
  const std::unique_ptr<heif_decoding_options, OptionsFree> options(heif_decoding_options_alloc());
  if (!options) throw Problem{"not enough memory for the HEIF decoder"};
  // Pictures of 10 or 12 bits come back at 8 bits, which the depth check below requires.
  options->convert_hdr_to_8bit = 1;
  heif_image* decoded = nullptr;
  const heif_error e = heif_decode_image(
      o.primary.get(), &decoded, heif_colorspace_RGB,
      o.alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get());
  const std::unique_ptr<heif_image, ImageFree> image(decoded);
  if (e.code != heif_error_Ok || !image)
    throw Problem{"the " + kind + " data cannot be decoded (" + e.message + ")"};
  const heif_channel channel = heif_channel_interleaved;
  // Rows reads the plane at the declared size, so an image decoded to any other size or depth is
  // refused before its plane is touched.
  if (heif_image_get_width(image.get(), channel) != o.width ||
      heif_image_get_height(image.get(), channel) != o.height ||
      heif_image_get_bits_per_pixel_range(image.get(), channel) != 8) {
    throw Problem{"the " + kind + " picture decodes to another size than it declares"};
  }
  int stride = 0;
  // stride is the plane's row length in bytes and may exceed the width times 3 or 4; each row is
  // read at its own offset.
  const std::uint8_t* plane = heif_image_get_plane_readonly(image.get(), channel, &stride);
  if (!plane) throw Problem{"the " + kind + " data cannot be decoded"};
  const PixelSize natural{o.width, o.height};
  DecodedPixels out;
  out.alpha = o.alpha;
  // Rows is given both sizes, so natural rows go in and rows at this size come out.
  const PixelSize size = shrunkSize(natural, wanted);
  out.width = size.width;
  out.height = size.height;
  Rows rows(natural, size, o.alpha, heif_image_handle_is_premultiplied_alpha(o.primary.get()) != 0);
  for (int y = 0; y < o.height; ++y) rows.add(plane + static_cast<std::ptrdiff_t>(y) * stride);
  out.pixels = rows.take();
  return out;
}

template <typename Work>
DecodedPixels guarded(Work work) {
  // Only Problem and std::bad_alloc are caught; any other exception passes to the caller.
  try {
    return work();
  } catch (const Problem& p) {
    DecodedPixels failed;
    failed.problem = p.text;
    return failed;
  } catch (const std::bad_alloc&) {
    DecodedPixels failed;
    failed.problem = "not enough memory for the picture";
    return failed;
  }
}

}  // namespace

void initHeif() {
  // A function-local static runs its initialiser once, even with several threads; later calls only
  // read it.
  static const bool ready = [] {
    heif_init(nullptr);
    return true;
  }();
  (void)ready;
}

DecodedPixels readHeifHeader(const std::uint8_t* data, std::size_t size) {
  return guarded([&] {
    // Only the boxes are read here; no pixels are decoded.
    const Opened o = openPrimary(data, size);
    DecodedPixels header;
    header.width = o.width;
    header.height = o.height;
    header.alpha = o.alpha;
    return header;
  });
}

DecodedPixels decodeHeif(const std::uint8_t* data, std::size_t size, PixelSize wanted) {
  return guarded([&] { return decodeOpened(openPrimary(data, size), wanted); });
}

}  // namespace moravel
