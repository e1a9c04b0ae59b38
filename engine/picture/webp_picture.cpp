// WebP pictures through libwebp: lossy, lossless and with alpha; a still picture is decoded
// straight at the size drawn (libwebp's own scaling while decoding), an animated one shows
// its first frame, composed on its canvas by libwebp's animation decoder.
#include <webp/decode.h>
#include <webp/demux.h>

#include <memory>

#include "engine/picture/decoded_picture.h"
#include "engine/picture/picture_loaders.h"

namespace moravel {
namespace {

// Deleter for the unique_ptr in firstFrame, so WebPAnimDecoderDelete runs whenever that pointer
// leaves scope.
struct AnimDecoderFree {
  void operator()(WebPAnimDecoder* d) const { WebPAnimDecoderDelete(d); }
};

// Turns a libwebp status into the phrase shown in parentheses in failure messages; both callers
// pass only statuses other than OK, and any value not listed gives "unknown error".
std::string statusText(VP8StatusCode status) {
  switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY: return "not enough memory";
    case VP8_STATUS_INVALID_PARAM: return "invalid parameter";
    case VP8_STATUS_BITSTREAM_ERROR: return "damaged data";
    case VP8_STATUS_UNSUPPORTED_FEATURE: return "unsupported feature";
    case VP8_STATUS_SUSPENDED: return "suspended";
    case VP8_STATUS_USER_ABORT: return "aborted";
    case VP8_STATUS_NOT_ENOUGH_DATA: return "the data ends early";
    case VP8_STATUS_OK: break;
  }
  return "unknown error";
}

class WebpPicture final : public DecodedPicture {
 public:
  // Size and opacity come from the header features read by loadWebpPicture: a picture without
  // alpha counts as opaque, and has_animation picks the decode path for the picture's life.
  WebpPicture(std::vector<std::uint8_t> bytes, const std::string& name, const WebPBitstreamFeatures& f)
      : DecodedPicture(std::move(bytes), name, QSize(f.width, f.height), !f.has_alpha),
        animated_(f.has_animation != 0) {}

 protected:
  // Decodes at wanted only when both sides are positive and neither exceeds the natural size,
  // using libwebp's scaling only when the size actually differs. For an 800 x 600 picture, 400 x
  // 300 decodes at 400 x 300, while 1000 x 300 or 0 x 0 decodes at 800 x 600. Animated pictures
  // ignore wanted.
  QImage decode(QSize wanted) const override {
    if (animated_) return firstFrame();
    const QSize natural(width(), height());
    const bool shrink = wanted.width() > 0 && wanted.height() > 0 && wanted.width() <= natural.width() &&
                        wanted.height() <= natural.height();
    QImage image(shrink ? wanted : natural, isOpaque() ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) fail("not enough memory for the picture");
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) fail("the WebP decoder cannot start");
    if (shrink && image.size() != natural) {
      config.options.use_scaling = 1;
      config.options.scaled_width = image.width();
      config.options.scaled_height = image.height();
    }
    // Qt's 32-bit formats are B, G, R, A in memory; premultiplied where there is alpha.
    config.output.colorspace = isOpaque() ? MODE_BGRA : MODE_bgrA;
    // libwebp writes straight into the QImage's pixels; the stride follows Qt's row length, and
    // size bounds what libwebp may write.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = image.bits();
    config.output.u.RGBA.stride = static_cast<int>(image.bytesPerLine());
    config.output.u.RGBA.size = static_cast<std::size_t>(image.sizeInBytes());
    const VP8StatusCode status = WebPDecode(bytes().data(), bytes().size(), &config);
    // Called before the status check so libwebp's own buffers are released on every path; with
    // external memory the pixels stay the QImage's.
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK) fail("the WebP data cannot be decoded (" + statusText(status) + ")");
    return image;
  }

 private:
  // The animation decoder composes the first frame onto the full canvas in premultiplied B, G, R,
  // A order, matching the returned image's format, on the calling thread.
  QImage firstFrame() const {
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) fail("the WebP decoder cannot start");
    options.color_mode = MODE_bgrA;
    options.use_threads = 0;
    const WebPData data{bytes().data(), bytes().size()};
    const std::unique_ptr<WebPAnimDecoder, AnimDecoderFree> decoder(WebPAnimDecoderNew(&data, &options));
    if (!decoder) fail("the animated WebP data cannot be decoded");
    WebPAnimInfo info;
    if (!WebPAnimDecoderGetInfo(decoder.get(), &info)) fail("the animated WebP data cannot be decoded");
    // The returned image reads the frame at the header's width and height, four bytes a pixel, so
    // the decoder's canvas must have exactly that size.
    if (static_cast<int>(info.canvas_width) != width() || static_cast<int>(info.canvas_height) != height()) {
      fail("the animated WebP picture's canvas does not match its header");
    }
    std::uint8_t* frame = nullptr;
    int timestamp = 0;
    if (!WebPAnimDecoderGetNext(decoder.get(), &frame, &timestamp) || frame == nullptr) {
      fail("the first frame of the animated WebP picture cannot be decoded");
    }
    // The decoder owns the frame's memory; the image is a copy.
    return QImage(frame, width(), height(), width() * 4, QImage::Format_ARGB32_Premultiplied).copy();
  }

  bool animated_;
};

}  // namespace

// Only the header is read here, and a status other than OK goes to failPicture with its phrase.
// The bytes move into the picture, and pixels are decoded only when decode is called.
std::unique_ptr<Picture> loadWebpPicture(std::vector<std::uint8_t> bytes, const std::string& name) {
  WebPBitstreamFeatures features;
  const VP8StatusCode status = WebPGetFeatures(bytes.data(), bytes.size(), &features);
  if (status != VP8_STATUS_OK) {
    failPicture(name, "the file is not a WebP picture we can read (" + statusText(status) + ")");
  }
  checkDeclaredSize(name, "WebP", features.width, features.height);
  return std::make_unique<WebpPicture>(std::move(bytes), name, features);
}

}  // namespace moravel
