// The libavcodec entries of the compressor table and how each maps the compress options.
//
// Quality (0..10000, higher is better) per entry:
//   MJPG, FMP4, XVID        quantiser 2 (best) .. 31, see quantiserFor (5000 gives 9)
//   H264                    constant rate factor 51 - 50 * quality / 10000 (5000 gives 26;
//                           10000 gives 1, which still avoids the lossless profile that
//                           few players decode)
//   cvid                    quality is not used: the encoder's rate-distortion weight does
//                           not trade quality monotonically, so its default stays
//   CRAM                    the encoder has no quality control; quality is not used
//   FFV1, HFYU, ZMBV, MPNG  lossless; quality is not used
// Key frames: the inter-frame entries (H264, FMP4, XVID, cvid, CRAM, ZMBV, FFV1's context
// reset) put one every `keyFrameEvery` frames, or at the encoder's own default interval when
// it is 0; MJPG, HFYU and MPNG make every frame a key frame.
#include <algorithm>
#include <cstdio>

#include "engine/codecs/lavc_compressor.h"

namespace moravel::codecs {

namespace {

using avi::makeFourCC;

void fixedQuantiser(AVCodecContext& c, std::int32_t quality) {
  c.flags |= AV_CODEC_FLAG_QSCALE;
  c.global_quality = FF_QP2LAMBDA * quantiserFor(quality, 2, 31);
}

void keyFrames(AVCodecContext& c, const EncoderParams& p, int fallback) {
  c.gop_size = p.keyFrameEvery > 0 ? static_cast<int>(std::min<std::uint32_t>(p.keyFrameEvery, 1u << 20))
                                   : fallback;
}

std::string formatCrf(std::int32_t quality) {
  const double q = std::clamp(quality, 0, 10000);
  char text[16];
  std::snprintf(text, sizeof text, "%.2f", 51.0 - 50.0 * q / 10000.0);
  return text;
}

LavcDescriptor mjpeg() {
  LavcDescriptor d;
  d.code = makeFourCC('M', 'J', 'P', 'G');
  d.shortName = "Motion JPEG";
  d.description = "Motion JPEG (libavcodec)";
  d.encoder = "mjpeg";
  d.depths = {24, 32};
  d.settings = {{"Chroma subsampling", {"4:2:0", "4:2:2", "4:4:4"}, 0}};
  d.pixelFormat = [](int, const CompressorSettings& s) {
    const std::string v = s.value("Chroma subsampling");
    if (v == "4:4:4") return AV_PIX_FMT_YUVJ444P;
    if (v == "4:2:2") return AV_PIX_FMT_YUVJ422P;
    return AV_PIX_FMT_YUVJ420P;
  };
  d.configure = [](AVCodecContext& c, CodecOptions&, const EncoderParams& p, const CompressorSettings&) {
    fixedQuantiser(c, p.quality);
    c.gop_size = 1;
  };
  d.codedBitCount = 24;
  return d;
}

LavcDescriptor h264() {
  LavcDescriptor d;
  d.code = makeFourCC('H', '2', '6', '4');
  d.shortName = "H.264 (x264)";
  d.description = "H.264 / AVC through libx264";
  d.encoder = "libx264";
  d.depths = {24, 32};
  d.sizeMultiple = 2;
  d.settings = {
      {"Preset",
       {"ultrafast", "superfast", "veryfast", "faster", "fast", "medium", "slow", "slower", "veryslow"},
       5},
      {"Tune", {"none", "film", "animation", "stillimage"}, 0}};
  d.pixelFormat = [](int, const CompressorSettings&) { return AV_PIX_FMT_YUV420P; };
  d.configure = [](AVCodecContext& c, CodecOptions& o, const EncoderParams& p, const CompressorSettings& s) {
    keyFrames(c, p, 250);
    // No B-frames and no look-ahead: each frame comes out as soon as it goes in, in order.
    c.max_b_frames = 0;
    // Constant quality for every frame: without this a frame that barely differs from the
    // last gets a finer quantiser and re-codes the whole picture, so a picture shown for
    // several frames would cost as much each time.
    c.qcompress = 1.0f;
    o.set("preset", s.value("Preset"));
    const std::string tune = s.value("Tune");
    o.set("tune", tune == "none" || tune.empty() ? "zerolatency" : tune + ",zerolatency");
    o.set("crf", formatCrf(p.quality));
  };
  d.codedBitCount = 24;
  d.sliceThreads = true;  // x264's sliced threads: one slice per thread
  return d;
}

LavcDescriptor ffv1() {
  LavcDescriptor d;
  d.code = makeFourCC('F', 'F', 'V', '1');
  d.shortName = "FFV1 lossless";
  d.description = "FFV1 lossless video (libavcodec)";
  d.encoder = "ffv1";
  d.depths = {1, 4, 8, 24, 32};
  d.pixelFormat = [](int, const CompressorSettings&) { return AV_PIX_FMT_BGR0; };
  d.configure = [](AVCodecContext& c, CodecOptions&, const EncoderParams& p, const CompressorSettings&) {
    keyFrames(c, p, 12);
    c.level = 3;  // version 3: its parameters travel as codec data after the header
  };
  // Version 3 codes a frame in slices whose number depends on the frame size alone, so
  // the threads change the speed, never the bytes.
  d.sliceThreads = true;
  return d;
}

LavcDescriptor huffyuv() {
  LavcDescriptor d;
  d.code = makeFourCC('H', 'F', 'Y', 'U');
  d.shortName = "Huffyuv";
  d.description = "Huffyuv lossless video (libavcodec)";
  d.encoder = "huffyuv";
  d.depths = {24, 32};
  d.pixelFormat = [](int bitCount, const CompressorSettings&) {
    return bitCount == 32 ? AV_PIX_FMT_BGRA : AV_PIX_FMT_RGB24;
  };
  d.configure = [](AVCodecContext& c, CodecOptions&, const EncoderParams&, const CompressorSettings&) {
    c.gop_size = 1;
  };
  return d;
}

LavcDescriptor zmbv() {
  LavcDescriptor d;
  d.code = makeFourCC('Z', 'M', 'B', 'V');
  d.shortName = "Zip Motion Block";
  d.description = "Zip Motion Blocks Video (libavcodec)";
  d.encoder = "zmbv";
  d.depths = {1, 4, 8, 24, 32};
  d.settings = {{"Compression level", {"1", "4", "6", "9"}, 2}};
  d.pixelFormat = [](int bitCount, const CompressorSettings&) {
    return bitCount <= 8 ? AV_PIX_FMT_PAL8 : AV_PIX_FMT_BGR0;
  };
  d.configure = [](AVCodecContext& c, CodecOptions&, const EncoderParams& p, const CompressorSettings& s) {
    keyFrames(c, p, 300);
    c.keyint_min = c.gop_size;  // the interval this encoder reads
    c.compression_level = std::stoi(s.value("Compression level"));
  };
  return d;
}

LavcDescriptor png() {
  LavcDescriptor d;
  d.code = makeFourCC('M', 'P', 'N', 'G');
  d.shortName = "Motion PNG";
  d.description = "PNG frames, lossless (libavcodec)";
  d.encoder = "png";
  d.depths = {1, 4, 8, 24, 32};
  d.pixelFormat = [](int bitCount, const CompressorSettings&) {
    return bitCount <= 8 ? AV_PIX_FMT_PAL8 : AV_PIX_FMT_RGB24;
  };
  d.configure = [](AVCodecContext& c, CodecOptions&, const EncoderParams&, const CompressorSettings&) {
    c.gop_size = 1;
  };
  return d;
}

LavcDescriptor mpeg4(char a, char b, char cc, char dd, const char* name) {
  LavcDescriptor d;
  d.code = makeFourCC(a, b, cc, dd);
  d.shortName = name;
  d.description = "MPEG-4 part 2 video (libavcodec)";
  d.encoder = "mpeg4";
  d.depths = {24, 32};
  d.sizeMultiple = 2;
  d.pixelFormat = [](int, const CompressorSettings&) { return AV_PIX_FMT_YUV420P; };
  d.configure = [](AVCodecContext& c, CodecOptions&, const EncoderParams& p, const CompressorSettings&) {
    fixedQuantiser(c, p.quality);
    keyFrames(c, p, 12);
    c.max_b_frames = 0;
  };
  d.codedBitCount = 24;
  return d;
}

LavcDescriptor cinepak() {
  LavcDescriptor d;
  d.code = makeFourCC('c', 'v', 'i', 'd');
  d.shortName = "Cinepak";
  d.description = "Cinepak (libavcodec)";
  d.encoder = "cinepak";
  d.depths = {24, 32};
  d.sizeMultiple = 4;
  d.pixelFormat = [](int, const CompressorSettings&) { return AV_PIX_FMT_RGB24; };
  d.configure = [](AVCodecContext& c, CodecOptions&, const EncoderParams& p, const CompressorSettings&) {
    keyFrames(c, p, 12);
  };
  d.codedBitCount = 24;
  return d;
}

LavcDescriptor msvideo1() {
  LavcDescriptor d;
  d.code = makeFourCC('C', 'R', 'A', 'M');
  d.shortName = "MS Video 1";
  d.description = "Microsoft Video 1, 15-bit colour (libavcodec)";
  d.encoder = "msvideo1";
  d.depths = {24, 32};
  d.sizeMultiple = 4;
  d.pixelFormat = [](int, const CompressorSettings&) { return AV_PIX_FMT_RGB555LE; };
  d.configure = [](AVCodecContext& c, CodecOptions&, const EncoderParams& p, const CompressorSettings&) {
    keyFrames(c, p, 12);
  };
  d.codedBitCount = 16;  // decoders tell its 8-bit and 15-bit forms apart by this
  return d;
}

}  // namespace

std::vector<std::unique_ptr<Compressor>> makeLavcCompressors() {
  std::vector<std::unique_ptr<Compressor>> list;
  for (auto& d : {mjpeg(), h264(), ffv1(), huffyuv(), zmbv(), png(),
                  mpeg4('F', 'M', 'P', '4', "MPEG-4 (FMP4)"), mpeg4('X', 'V', 'I', 'D', "MPEG-4 (XviD)"),
                  cinepak(), msvideo1()}) {
    auto entry = std::make_unique<LavcCompressor>(d);
    if (entry->available()) list.push_back(std::move(entry));
  }
  return list;
}

}  // namespace moravel::codecs
