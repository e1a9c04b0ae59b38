// Shared pieces of the compressor tests: test frames of every depth, their pixels as BGRA,
// a libavcodec decoder for what our encoders produce, and PSNR.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include "engine/codecs/compressor.h"
#include "engine/frame/dib_frame.h"

namespace moravel::testing {

struct CodecExpectation {
  const char* codecName;  // the decoder FFmpeg picks, as ffprobe names it
  // Zero marks a lossless entry whose decoded pixels must equal the input exactly.
  double psnrFloor;       // lowest PSNR (dB) at quality 5000 on testFrame pictures; 0: lossless
};

// What FFmpeg makes of each installed code, and how close each entry stays to its input.
inline const std::map<std::string, CodecExpectation>& codecExpectations() {
  // Built once on first call and keyed by the code as four characters; the two MPEG-4 codes share
  // one decoder.
  static const std::map<std::string, CodecExpectation> table = {
      {"MJPG", {"mjpeg", 26}},    {"H264", {"h264", 27}},  {"FFV1", {"ffv1", 0}},
      {"HFYU", {"huffyuv", 0}},   {"ZMBV", {"zmbv", 0}},   {"MPNG", {"png", 0}},
      {"FMP4", {"mpeg4", 23}},    {"XVID", {"mpeg4", 23}}, {"cvid", {"cinepak", 29}},
      {"CRAM", {"msvideo1", 28}}, {"MRLE", {"msrle", 0}}};
  return table;
}

inline std::vector<avi::RGBQUAD> testPalette(int bitCount) {
  // One entry per possible index, 2 to the power of bitCount.
  std::vector<avi::RGBQUAD> pal(std::size_t{1} << bitCount);
  for (std::size_t i = 0; i < pal.size(); ++i) {
    // Channel values wrap modulo 256 through the cast; entry 1 is red 48, green 96, blue 202.
    pal[i].rgbRed = static_cast<std::uint8_t>(i * 37 + 11);
    pal[i].rgbGreen = static_cast<std::uint8_t>(i * 91 + 5);
    pal[i].rgbBlue = static_cast<std::uint8_t>(255 - i * 53);
  }
  return pal;
}

// A picture with smooth areas, hard edges, runs and noise; `seed` moves it.
inline DibFrame testFrame(int width, int height, int bitCount, int seed) {
  // Frames of 8 bits or fewer get testPalette; deeper frames carry no colour table.
  DibFrame f(width, height, bitCount, bitCount <= 8 ? testPalette(bitCount) : std::vector<avi::RGBQUAD>{});
  const int colours = bitCount <= 8 ? 1 << bitCount : 0;
  // 7919 spreads the starting noise state apart from one seed to the next.
  std::uint32_t noise = 12345u + static_cast<std::uint32_t>(seed) * 7919u;
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = f.scanLine(y);
    for (int x = 0; x < width; ++x) {
      noise = noise * 1103515245u + 12345u;
      // Boxes are the 8 x 8 cells whose column and row cell numbers plus seed are divisible by 3;
      // the seed shifts which cells those are.
      const bool box = (x / 8 + y / 8 + seed) % 3 == 0;
      // Red ramps across, green ramps down, and blue is 230 inside boxes and a diagonal ramp
      // wrapping at 256 elsewhere.
      const int r = (x * 255) / width, g = (y * 255) / height, b = box ? 230 : (x + y + seed * 9) & 255;
      if (colours) {
        // Indexed pictures step colour every 4 pixels inside boxes and run in diagonal bands
        // elsewhere, which gives the RLE coder runs.
        int v = box ? (x / 4 + seed) % colours : ((x + y * 3) / 5) % colours;
        // When the top noise byte is below 20, about 8% of pixels, a random index replaces the
        // pattern.
        if ((noise >> 24) < 20) v = static_cast<int>(noise >> 16) % colours;
        if (bitCount == 8) row[x] = static_cast<std::uint8_t>(v);
        else if (bitCount == 4) row[x / 2] = static_cast<std::uint8_t>(x & 1 ? (row[x / 2] & 0xF0) | v : (row[x / 2] & 0x0F) | (v << 4));
        else if (v) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
      } else {
        // Bytes are written blue, green, red; a 32-bit pixel gets 0xFF in its fourth byte.
        const int bpp = bitCount / 8;
        row[x * bpp] = static_cast<std::uint8_t>(b);
        row[x * bpp + 1] = static_cast<std::uint8_t>(g);
        row[x * bpp + 2] = static_cast<std::uint8_t>(r);
        if (bpp == 4) row[x * bpp + 3] = 0xFF;
      }
    }
  }
  return f;
}

// The picture as top-down BGRA, colour table applied.
inline std::vector<std::uint8_t> toBgra(const DibFrame& f) {
  // Four bytes per pixel with no row padding, rows in the order scanLine visits them.
  std::vector<std::uint8_t> out(static_cast<std::size_t>(f.width()) * f.height() * 4);
  for (int y = 0; y < f.height(); ++y) {
    const std::uint8_t* row = f.scanLine(y);
    for (int x = 0; x < f.width(); ++x) {
      std::uint8_t* px = &out[(static_cast<std::size_t>(y) * f.width() + x) * 4];
      if (f.bitCount() <= 8) {
        // At 1 bit, bit 7 of each byte is the leftmost pixel; at 4 bits the high nibble is.
        int v = f.bitCount() == 8 ? row[x]
                : f.bitCount() == 4 ? (x & 1 ? row[x / 2] & 15 : row[x / 2] >> 4)
                                    : (row[x / 8] >> (7 - (x & 7))) & 1;
        const avi::RGBQUAD c = f.colorTable()[static_cast<std::size_t>(v)];
        px[0] = c.rgbBlue, px[1] = c.rgbGreen, px[2] = c.rgbRed;
      } else {
        const int bpp = f.bitCount() / 8;
        // Copies blue, green and red only; alpha is set to 0xFF below, so a source alpha never
        // affects comparisons.
        std::memcpy(px, row + x * bpp, 3);
      }
      px[3] = 0xFF;
    }
  }
  return out;
}

// PSNR of the colour channels of two BGRA pictures; 99 when they are equal.
inline double psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  // Mismatched or empty pictures score 0, below every floor, so such a comparison fails.
  if (a.size() != b.size() || a.empty()) return 0;
  double sum = 0;
  std::size_t n = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Every fourth byte is alpha and is left out of the mean.
    if (i % 4 == 3) continue;
    const double d = double(a[i]) - double(b[i]);
    sum += d * d;
    ++n;
  }
  // Identical pictures would divide by zero, so 99 is returned, which the lossless checks test
  // for.
  if (sum == 0) return 99;
  // Mean squared error 1 gives 10 * log10(65025), about 48.1 dB.
  return 10 * std::log10(255.0 * 255.0 / (sum / n));
}

struct Encoded {
  // Header first; anything after its 40 bytes is handed to the decoder as extradata.
  std::vector<std::uint8_t> format;  // header + codec data / colour table
  // One packet and one key flag per frame encoded, in input order.
  std::vector<std::vector<std::uint8_t>> packets;
  std::vector<bool> keys;
};

// Encodes the frames with the compressor; fails the test on any error.
inline Encoded encodeAll(codecs::Compressor& c, const std::vector<DibFrame>& frames,
                         std::int32_t quality, std::uint32_t keyEvery = 0) {
  codecs::EncoderParams p;
  // The first frame fixes the format for all frames; at() throws on an empty list.
  p.input = frames.at(0).header();
  p.palette = frames[0].colorTable();
  p.quality = quality;
  p.keyFrameEvery = keyEvery;
  avi::HRESULT err = 0;
  Encoded e;
  auto enc = c.open(p, err);
  // An open failure is recorded without stopping the test, and an empty result is returned, which
  // size checks in the caller then catch.
  if (!enc) {
    ADD_FAILURE() << "open failed " << avi::hex8(err);
    return e;
  }
  e.format = enc->outputFormat();
  for (const auto& f : frames) {
    std::vector<std::uint8_t> out;
    bool key = false;
    // No frame asks for a key; key frames come only from the encoder and keyEvery.
    const avi::HRESULT r = enc->encode(f.bits(), f.imageSize(), false, out, key);
    if (r != 0) {
      ADD_FAILURE() << "encode failed " << avi::hex8(r);
      // Stops at the first failing frame, keeping the packets made so far.
      return e;
    }
    e.packets.push_back(std::move(out));
    e.keys.push_back(key);
  }
  return e;
}

// The libavcodec decoder that FFmpeg's AVI reader picks for each code we write.
inline AVCodecID decoderFor(std::uint32_t code) {
  const std::pair<const char*, AVCodecID> map[] = {
      {"MJPG", AV_CODEC_ID_MJPEG}, {"H264", AV_CODEC_ID_H264}, {"FFV1", AV_CODEC_ID_FFV1},
      {"HFYU", AV_CODEC_ID_HUFFYUV}, {"ZMBV", AV_CODEC_ID_ZMBV}, {"MPNG", AV_CODEC_ID_PNG},
      {"FMP4", AV_CODEC_ID_MPEG4}, {"XVID", AV_CODEC_ID_MPEG4}, {"cvid", AV_CODEC_ID_CINEPAK},
      {"CRAM", AV_CODEC_ID_MSVIDEO1}};
  // biCompression values 1 and 2 are the bitmap RLE8 and RLE4 values, both read by the msrle
  // decoder.
  if (code == 1 || code == 2) return AV_CODEC_ID_MSRLE;
  for (const auto& [text, id] : map) {
    std::uint32_t c = 0;
    // Copying the four characters in memory order builds the code as it is stored in the header,
    // so "H264" matches the value the encoder writes.
    std::memcpy(&c, text, 4);
    if (c == code) return id;
  }
  // An unknown code makes avcodec_find_decoder fail, and decodeAll returns no frames.
  return AV_CODEC_ID_NONE;
}

struct DecodeResult {
  std::vector<std::vector<std::uint8_t>> frames;  // top-down BGRA
  AVPixelFormat pixelFormat = AV_PIX_FMT_NONE;    // what the decoder produced
};

// Decodes packets as FFmpeg's AVI reader would hand them over: codec data or colour table
// after the 40-byte header becomes the decoder's extradata.
inline DecodeResult decodeAll(const Encoded& e) {
  DecodeResult result;
  avi::BITMAPINFOHEADER h{};
  // The format must hold at least the 40-byte header.
  std::memcpy(&h, e.format.data(), sizeof h);
  const AVCodec* codec = avcodec_find_decoder(decoderFor(h.biCompression));
  if (!codec) return result;
  auto freeCtx = [](AVCodecContext* c) { avcodec_free_context(&c); };
  std::unique_ptr<AVCodecContext, decltype(freeCtx)> ctx(avcodec_alloc_context3(codec), freeCtx);
  ctx->width = h.biWidth;
  ctx->height = h.biHeight;
  ctx->codec_tag = h.biCompression;
  ctx->bits_per_coded_sample = h.biBitCount;
  const std::size_t extra = e.format.size() - sizeof h;
  if (extra > 0) {
    // av_mallocz zeroes the padding libavcodec requires after extradata; the context owns the
    // buffer and frees it with the context.
    ctx->extradata = static_cast<std::uint8_t*>(av_mallocz(extra + AV_INPUT_BUFFER_PADDING_SIZE));
    std::memcpy(ctx->extradata, e.format.data() + sizeof h, extra);
    ctx->extradata_size = static_cast<int>(extra);
  }
  // A decoder that will not open yields no frames, so frame-count checks fail.
  if (avcodec_open2(ctx.get(), codec, nullptr) < 0) return result;
  auto freeFrame = [](AVFrame* f) { av_frame_free(&f); };
  auto freePacket = [](AVPacket* p) { av_packet_free(&p); };
  std::unique_ptr<AVFrame, decltype(freeFrame)> frame(av_frame_alloc(), freeFrame);
  std::unique_ptr<AVPacket, decltype(freePacket)> pkt(av_packet_alloc(), freePacket);
  // Drains every frame the decoder has ready and converts each to BGRA at the header's size; if no
  // scaler can be made the frame stays all zero.
  auto receive = [&]() {
    while (avcodec_receive_frame(ctx.get(), frame.get()) == 0) {
      result.pixelFormat = static_cast<AVPixelFormat>(frame->format);
      std::vector<std::uint8_t> bgra(static_cast<std::size_t>(h.biWidth) * h.biHeight * 4);
      SwsContext* sws = sws_getContext(frame->width, frame->height, result.pixelFormat, h.biWidth,
                                       h.biHeight, AV_PIX_FMT_BGRA, SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
      std::uint8_t* dst[4] = {bgra.data(), nullptr, nullptr, nullptr};
      const int dstStride[4] = {h.biWidth * 4, 0, 0, 0};
      if (sws) sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
      sws_freeContext(sws);
      result.frames.push_back(std::move(bgra));
      av_frame_unref(frame.get());
    }
  };
  for (std::size_t i = 0; i < e.packets.size(); ++i) {
    av_new_packet(pkt.get(), static_cast<int>(e.packets[i].size()));
    std::memcpy(pkt->data, e.packets[i].data(), e.packets[i].size());
    // Key flags are copied onto packets as the AVI reader would set them.
    if (e.keys[i]) pkt->flags |= AV_PKT_FLAG_KEY;
    // A packet the decoder rejects ends decoding with the frames so far.
    if (avcodec_send_packet(ctx.get(), pkt.get()) < 0) {
      av_packet_unref(pkt.get());
      return result;
    }
    av_packet_unref(pkt.get());
    receive();
  }
  // A null packet starts draining, so frames the decoder still holds come out before returning.
  avcodec_send_packet(ctx.get(), nullptr);
  receive();
  return result;
}

}  // namespace moravel::testing
