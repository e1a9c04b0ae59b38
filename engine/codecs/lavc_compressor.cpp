#include "engine/codecs/lavc_compressor.h"

#include <algorithm>
#include <thread>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/mathematics.h>
}

#include "engine/frame/dib_frame.h"

namespace moravel::codecs {

namespace {

// Frames of at least this many pixels (1280 x 720) are compressed on several threads by
// entries with slice threads; smaller ones gain too little to pay for the threads.
constexpr long long kThreadedEncodingPixels = 1280LL * 720;

// Threads for a slice-threaded encoder on a frame of width x height: 1 below the size
// above, otherwise one per core (at most 8: more slices cost quality and gain nothing).
int encoderThreadsFor(int width, int height) {
  if (static_cast<long long>(width) * height < kThreadedEncodingPixels) return 1;
  return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 8);
}

// Largest frame side any entry takes; keeps allocations bounded for hostile sizes.
constexpr int kMaxSide = 16384;

bool isPalettized(int bitCount) { return bitCount == 1 || bitCount == 4 || bitCount == 8; }

// Colour index of pixel x in a row of a 1-, 4- or 8-bit frame.
std::uint8_t indexAt(const std::uint8_t* row, int x, int bitCount) {
  switch (bitCount) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
    default: return row[x];
  }
}

class LavcEncoder final : public VideoEncoder {
 public:
  LavcEncoder(const EncoderParams& params, FOURCC code, CodecContextPtr ctx,
              AVPixelFormat sourceFormat, int codedBitCount)
      : in_(params.input), palette_(params.palette), ctx_(std::move(ctx)),
        frame_(av_frame_alloc()), packet_(av_packet_alloc()), sourceFormat_(sourceFormat) {
    palette_.resize(256);
    stride_ = DibFrame::strideFor(in_.biWidth, in_.biBitCount);
    BITMAPINFOHEADER out{};
    out.biWidth = in_.biWidth;
    out.biHeight = in_.biHeight;
    out.biPlanes = 1;
    out.biBitCount = static_cast<std::uint16_t>(codedBitCount);
    out.biCompression = code;
    out.biSizeImage = static_cast<std::uint32_t>(stride_ * static_cast<std::size_t>(in_.biHeight));
    const auto extra = static_cast<std::size_t>(std::max(0, ctx_->extradata_size));
    // Codec data follows the header, counted in biSize as Windows codecs do.
    out.biSize = static_cast<std::uint32_t>(sizeof out + extra);
    format_.resize(sizeof out + extra);
    std::memcpy(format_.data(), &out, sizeof out);
    if (extra > 0) std::memcpy(format_.data() + sizeof out, ctx_->extradata, extra);
  }

  // Allocates the frame and the converter; false when that fails.
  bool prepare() {
    if (!frame_ || !packet_) return false;
    frame_->format = ctx_->pix_fmt;
    frame_->width = ctx_->width;
    frame_->height = ctx_->height;
    if (av_frame_get_buffer(frame_.get(), 0) < 0) return false;
    const bool widenOnly = sourceFormat_ == AV_PIX_FMT_BGR24 && ctx_->pix_fmt == AV_PIX_FMT_BGR0;
    if (ctx_->pix_fmt != AV_PIX_FMT_PAL8 && sourceFormat_ != ctx_->pix_fmt && !widenOnly) {
      sws_.reset(sws_getContext(ctx_->width, ctx_->height, sourceFormat_, ctx_->width,
                                ctx_->height, ctx_->pix_fmt, SWS_BICUBIC, nullptr, nullptr,
                                nullptr));
      if (!sws_) return false;
    }
    if (isPalettized(in_.biBitCount) && ctx_->pix_fmt != AV_PIX_FMT_PAL8) {
      expanded_.resize(static_cast<std::size_t>(in_.biWidth) * 4 *
                       static_cast<std::size_t>(in_.biHeight));
    }
    return true;
  }

  std::vector<std::uint8_t> outputFormat() const override { return format_; }

  HRESULT encode(const std::uint8_t* frame, std::size_t size, bool forceKeyFrame,
                 std::vector<std::uint8_t>& out, bool& keyFrame) override {
    const std::size_t need = stride_ * static_cast<std::size_t>(in_.biHeight);
    if (!frame || size < need) return avi::AVIERR_BADSIZE;
    if (av_frame_make_writable(frame_.get()) < 0) return avi::AVIERR_MEMORY;
    fill(frame);
    frame_->pts = pts_++;
    // Fixed-quantiser encoders read the quantiser from each frame.
    if (ctx_->flags & AV_CODEC_FLAG_QSCALE) frame_->quality = ctx_->global_quality;
    frame_->pict_type = forceKeyFrame ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    frame_->key_frame = forceKeyFrame ? 1 : 0;
    if (avcodec_send_frame(ctx_.get(), frame_.get()) < 0) return avi::AVIERR_COMPRESSOR;
    // Every entry is set up without delay: one packet comes out for each frame sent.
    if (avcodec_receive_packet(ctx_.get(), packet_.get()) < 0) return avi::AVIERR_COMPRESSOR;
    out.assign(packet_->data, packet_->data + packet_->size);
    keyFrame = (packet_->flags & AV_PKT_FLAG_KEY) != 0;
    av_packet_unref(packet_.get());
    return avi::AVIERR_OK;
  }

 private:
  // Puts one bottom-up DIB frame into frame_, top row first, in the encoder's format.
  void fill(const std::uint8_t* bits) {
    const int w = in_.biWidth;
    const int h = in_.biHeight;
    const std::uint8_t* bottomUpLast = bits + stride_ * static_cast<std::size_t>(h - 1);
    if (ctx_->pix_fmt == AV_PIX_FMT_PAL8) {
      auto* pal = reinterpret_cast<std::uint32_t*>(frame_->data[1]);
      for (int i = 0; i < 256; ++i) {
        const RGBQUAD& c = palette_[static_cast<std::size_t>(i)];
        pal[i] = 0xFF000000u | (std::uint32_t{c.rgbRed} << 16) | (std::uint32_t{c.rgbGreen} << 8) |
                 c.rgbBlue;
      }
      for (int y = 0; y < h; ++y) {
        const std::uint8_t* src = bottomUpLast - stride_ * static_cast<std::size_t>(y);
        std::uint8_t* dst = frame_->data[0] + static_cast<std::ptrdiff_t>(y) * frame_->linesize[0];
        if (in_.biBitCount == 8) {
          std::memcpy(dst, src, static_cast<std::size_t>(w));
        } else {
          for (int x = 0; x < w; ++x) dst[x] = indexAt(src, x, in_.biBitCount);
        }
      }
      return;
    }
    const std::uint8_t* src = bottomUpLast;
    int srcStride = -static_cast<int>(stride_);
    if (isPalettized(in_.biBitCount)) {
      // Through the colour table into top-down BGR0.
      for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = bottomUpLast - stride_ * static_cast<std::size_t>(y);
        std::uint8_t* dst = expanded_.data() + static_cast<std::size_t>(y) * w * 4;
        for (int x = 0; x < w; ++x) {
          const RGBQUAD& c = palette_[indexAt(row, x, in_.biBitCount)];
          dst[4 * x] = c.rgbBlue;
          dst[4 * x + 1] = c.rgbGreen;
          dst[4 * x + 2] = c.rgbRed;
          dst[4 * x + 3] = 0xFF;
        }
      }
      src = expanded_.data();
      srcStride = w * 4;
    }
    if (sourceFormat_ == AV_PIX_FMT_BGR24 && ctx_->pix_fmt == AV_PIX_FMT_BGR0) {
      // Widening BGR to BGR0 is a plain byte shuffle; doing it here saves the converter's
      // general path.
      for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = src + static_cast<std::ptrdiff_t>(y) * srcStride;
        std::uint8_t* dst = frame_->data[0] + static_cast<std::ptrdiff_t>(y) * frame_->linesize[0];
        for (int x = 0; x < w; ++x, row += 3, dst += 4) {
          dst[0] = row[0];
          dst[1] = row[1];
          dst[2] = row[2];
          dst[3] = 0xFF;
        }
      }
      return;
    }
    if (sws_) {
      const std::uint8_t* srcPlanes[4] = {src, nullptr, nullptr, nullptr};
      const int srcStrides[4] = {srcStride, 0, 0, 0};
      sws_scale(sws_.get(), srcPlanes, srcStrides, 0, h, frame_->data, frame_->linesize);
      return;
    }
    // Same packed format: copy the rows in picture order.
    const std::size_t rowBytes =
        static_cast<std::size_t>(w) * static_cast<std::size_t>(isPalettized(in_.biBitCount) ? 32 : in_.biBitCount) / 8;
    for (int y = 0; y < h; ++y) {
      std::memcpy(frame_->data[0] + static_cast<std::ptrdiff_t>(y) * frame_->linesize[0],
                  src + static_cast<std::ptrdiff_t>(y) * srcStride, rowBytes);
    }
  }

  BITMAPINFOHEADER in_;
  std::vector<RGBQUAD> palette_;
  CodecContextPtr ctx_;
  FramePtr frame_;
  PacketPtr packet_;
  SwsPtr sws_;
  AVPixelFormat sourceFormat_;
  std::size_t stride_ = 0;
  std::vector<std::uint8_t> expanded_;
  std::vector<std::uint8_t> format_;
  std::int64_t pts_ = 0;
};

// The packed format a DIB frame of this depth is read as.
AVPixelFormat sourceFormatFor(int bitCount, AVPixelFormat target) {
  switch (bitCount) {
    case 24: return AV_PIX_FMT_BGR24;
    case 32: return target == AV_PIX_FMT_BGRA ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR0;
    default: return target == AV_PIX_FMT_PAL8 ? AV_PIX_FMT_PAL8 : AV_PIX_FMT_BGR0;
  }
}

}  // namespace

int quantiserFor(std::int32_t quality, int best, int worst) {
  const double q = std::clamp(quality, 0, 10000) / 10000.0;
  const double t = (1.0 - q) * (1.0 - q);
  return best + static_cast<int>(std::lround((worst - best) * t));
}

LavcCompressor::LavcCompressor(LavcDescriptor descriptor) : d_(std::move(descriptor)) {
  settings_.items() = d_.settings;
}

bool LavcCompressor::available() const { return avcodec_find_encoder_by_name(d_.encoder) != nullptr; }

bool LavcCompressor::accepts(const BITMAPINFOHEADER& in) const {
  if (in.biSize < sizeof(BITMAPINFOHEADER) || in.biPlanes != 1 || in.biCompression != 0) return false;
  if (in.biWidth <= 0 || in.biHeight <= 0 || in.biWidth > kMaxSide || in.biHeight > kMaxSide) {
    return false;
  }
  if (std::find(d_.depths.begin(), d_.depths.end(), in.biBitCount) == d_.depths.end()) return false;
  return in.biWidth % d_.sizeMultiple == 0 && in.biHeight % d_.sizeMultiple == 0;
}

std::unique_ptr<VideoEncoder> LavcCompressor::open(const EncoderParams& params, HRESULT& error) {
  error = avi::AVIERR_OK;
  if (!accepts(params.input)) {
    error = avi::AVIERR_BADFORMAT;
    return nullptr;
  }
  const AVCodec* codec = avcodec_find_encoder_by_name(d_.encoder);
  if (!codec) {
    error = avi::AVIERR_NOCOMPRESSOR;
    return nullptr;
  }
  CodecContextPtr ctx(avcodec_alloc_context3(codec));
  if (!ctx) {
    error = avi::AVIERR_MEMORY;
    return nullptr;
  }
  const int bitCount = params.input.biBitCount;
  ctx->width = params.input.biWidth;
  ctx->height = params.input.biHeight;
  ctx->pix_fmt = d_.pixelFormat(bitCount, settings_);
  int num = 0, den = 0;
  av_reduce(&num, &den, std::max<std::uint32_t>(params.scale, 1), std::max<std::uint32_t>(params.rate, 1),
            1 << 30);
  ctx->time_base = AVRational{num, den};
  ctx->framerate = AVRational{den, num};
  // Slice threads only: frame threads would hold frames back, and one packet must come out
  // for each frame sent. Output depends on the thread count, never on timing.
  ctx->thread_count = d_.sliceThreads ? encoderThreadsFor(ctx->width, ctx->height) : 1;
  if (ctx->thread_count > 1) ctx->thread_type = FF_THREAD_SLICE;
  CodecOptions options;
  d_.configure(*ctx, options, params, settings_);
  if (avcodec_open2(ctx.get(), codec, options.get()) < 0) {
    error = avi::AVIERR_COMPRESSOR;
    return nullptr;
  }
  int coded = d_.codedBitCount;
  if (coded == 0) coded = ctx->bits_per_coded_sample > 0 ? ctx->bits_per_coded_sample : bitCount;
  const AVPixelFormat source = sourceFormatFor(bitCount, ctx->pix_fmt);
  auto encoder = std::make_unique<LavcEncoder>(params, d_.code, std::move(ctx), source, coded);
  if (!encoder->prepare()) {
    error = avi::AVIERR_MEMORY;
    return nullptr;
  }
  return encoder;
}

}  // namespace moravel::codecs
