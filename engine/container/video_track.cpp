/*
 * Encodes the video stream of a libavformat muxer. A four-letter compressor code picks an entry of
 * a fixed table. The table gives the libavcodec encoder, the pixel format to feed it and whether
 * 4:2:0 needs even sizes. The constructor validates the settings and sets the timing, key-frame
 * spacing and colour tags. configure maps the 0..10000 quality onto the encoder's own options. add
 * converts each bottom-up BGR bitmap with swscale and timestamps it. Then drain hands each packet,
 * with its duration set, to the caller's write callback. flush ends the stream by draining the
 * encoder.
 */
#include "engine/container/video_track.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include "engine/codecs/lavc_compressor.h"
#include "engine/base/engine_error.h"
#include "engine/container/lavf_handles.h"

namespace moravel::media {
namespace {

// One row of the compressor table; code is matched exactly against the settings' code.
struct Encoder {
  const char* code;
  const char* name;      // libavcodec encoder
  AVPixelFormat format;  // picture format it is fed
  bool even;             // 4:2:0: width and height must be even
};

constexpr Encoder kEncoders[] = {
    {"H264", "libx264", AV_PIX_FMT_YUV420P, true},
    {"HEVC", "libx265", AV_PIX_FMT_YUV420P, true},
    {"VP90", "libvpx-vp9", AV_PIX_FMT_YUV420P, true},
    {"FFV1", "ffv1", AV_PIX_FMT_BGR0, false},
    {"MJPG", "mjpeg", AV_PIX_FMT_YUVJ420P, true},
};

// Unknown codes give null; videoSettingsProblem reports that before the constructor dereferences
// the result.
const Encoder* encoderFor(const std::string& code) {
  for (const Encoder& e : kEncoders) {
    if (code == e.code) return &e;
  }
  return nullptr;
}

// High definition gets BT.709, smaller frames BT.601, as players assume when no tag is read.
bool highDefinition(const VideoSettings& s) { return s.width >= 1280 || s.height >= 720; }

// Option values are passed to libavcodec as text; two decimals keep fractional CRF values such as
// 18.40.
std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// Quality 0..10000 onto each encoder's own constant-quality setting. Files to share want the
// range where the picture stays good and the file small: "very high" (9000) gives x264's CRF
// 18, which is as good as the eye can tell, 5000 its default-like 28.
void configure(AVCodecContext& c, codecs::CodecOptions& o, const Encoder& e, const VideoSettings& s) {
  // q runs 0..1. For x264 and x265, CRF 40 - 24q gives 40 at quality 0 and 16 at quality 10000.
  const double q = std::clamp<std::int32_t>(s.quality, 0, 10000) / 10000.0;
  const std::string code = e.code;
  if (code == "H264") {
    o.set("preset", "fast");
    o.set("profile", "high");
    o.set("crf", number(40.0 - 24.0 * q));
    // A short look-ahead keeps the frames held by the encoder (and its memory) small.
    o.set("x264-params", "rc-lookahead=4:sync-lookahead=0");
  } else if (code == "HEVC") {
    o.set("preset", "fast");
    o.set("crf", number(40.0 - 24.0 * q));
    o.set("x265-params", "log-level=error:rc-lookahead=4");
  } else if (code == "VP90") {
    // A bit rate of 0 with crf puts libvpx-vp9 in constant-quality mode. CRF 50 - 30q rounds to 35
    // at quality 5000 and to 23 at 9000.
    c.bit_rate = 0;
    o.set("crf", std::to_string(static_cast<int>(std::lround(50.0 - 30.0 * q))));
    o.set("deadline", "good");
    o.set("cpu-used", "4");
    o.set("row-mt", "1");
    // With no lag, libvpx holds no frames back for look-ahead.
    o.set("lag-in-frames", "0");
  } else if (code == "MJPG") {
    // MJPEG uses a fixed quantiser: quality mapped into 2..31, scaled to lambda units for
    // global_quality.
    c.flags |= AV_CODEC_FLAG_QSCALE;
    c.global_quality = FF_QP2LAMBDA * codecs::quantiserFor(s.quality, 2, 31);
  } else if (code == "FFV1") {
    c.level = 3;
  }
}

}  // namespace

// Checks run in order and the first failure is returned: unknown code, missing encoder, odd size
// for a 4:2:0 encoder, frame time below 1 ms. The frame-time check also applies when
// framesPerSecond is set.
std::string videoSettingsProblem(const VideoSettings& s) {
  const Encoder* e = encoderFor(s.code);
  if (e == nullptr) return "the compressor \"" + s.code + "\" cannot be written into this kind of file";
  if (avcodec_find_encoder_by_name(e->name) == nullptr) return "this system's libavcodec lacks the " + std::string(e->name) + " encoder";
  if (e->even && (s.width % 2 != 0 || s.height % 2 != 0)) {
    return "the compressor \"" + s.code + "\" needs an even frame width and height (the frame is " +
           std::to_string(s.width) + " x " + std::to_string(s.height) + ")";
  }
  if (s.frameTimeMs <= 0) return "the frame time must be at least 1 millisecond";
  return {};
}

VideoTrack::VideoTrack(AVFormatContext& muxer, const VideoSettings& settings) : settings_(settings) {
  if (const std::string problem = videoSettingsProblem(settings); !problem.empty()) throw EngineError(problem);
  // Safe to dereference: videoSettingsProblem above already refused a code with no table entry.
  const Encoder& e = *encoderFor(settings.code);
  const AVCodec* codec = avcodec_find_encoder_by_name(e.name);
  encoder_.reset(avcodec_alloc_context3(codec));
  stream_ = avformat_new_stream(&muxer, nullptr);
  picture_.reset(av_frame_alloc());
  packet_.reset(av_packet_alloc());
  if (!encoder_ || stream_ == nullptr || !picture_ || !packet_) throw EngineError("Not enough memory for the video encoder");

  AVCodecContext& c = *encoder_;
  c.width = settings.width;
  c.height = settings.height;
  c.pix_fmt = e.format;
  // Milliseconds: every picture starts and ends on the millisecond it should.
  c.time_base = AVRational{1, 1000};
  // The frame rate is 1000 / frameTimeMs, reduced. For example, 40 ms gives 1000/40, reduced to
  // 25/1.
  c.framerate = av_make_q(1000, settings.frameTimeMs);
  av_reduce(&c.framerate.num, &c.framerate.den, c.framerate.num, c.framerate.den, 1 << 30);
  // A key frame at least every two seconds, so that players can seek.
  c.gop_size = std::max(1, 2000 / settings.frameTimeMs);
  if (settings.framesPerSecond > 0) {
    // A fixed rate: one tick a frame.
    c.time_base = AVRational{1, settings.framesPerSecond};
    c.framerate = AVRational{settings.framesPerSecond, 1};
    // At a fixed rate a key frame comes every 2 × framesPerSecond frames: 60 frames at 30 fps.
    c.gop_size = 2 * settings.framesPerSecond;
  }
  // Without B-frames the encoder never reorders pictures, so packets come out in presentation
  // order.
  c.max_b_frames = 0;
  c.thread_count = settings.threads;
  const bool hd = highDefinition(settings);
  c.colorspace = hd ? AVCOL_SPC_BT709 : AVCOL_SPC_SMPTE170M;
  c.color_primaries = hd ? AVCOL_PRI_BT709 : AVCOL_PRI_SMPTE170M;
  c.color_trc = hd ? AVCOL_TRC_BT709 : AVCOL_TRC_SMPTE170M;
  // The JPEG pixel format is full range; the other YUV formats use the limited (MPEG) range.
  c.color_range = e.format == AV_PIX_FMT_YUVJ420P ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
  // FFV1 is fed BGR0 directly, so it is tagged as RGB rather than with a YUV matrix.
  if (e.format == AV_PIX_FMT_BGR0) c.colorspace = AVCOL_SPC_RGB;
  if ((muxer.oformat->flags & AVFMT_GLOBALHEADER) != 0) c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  codecs::CodecOptions options;
  configure(c, options, e, settings);
  if (const int r = avcodec_open2(&c, codec, options.get()); r < 0) {
    throw EngineError("The " + std::string(e.name) + " encoder does not start: " + avErrorText(r));
  }
  if (const int r = avcodec_parameters_from_context(stream_->codecpar, &c); r < 0) {
    throw EngineError("The video stream cannot be described: " + avErrorText(r));
  }
  // Apple's players take H.265 in MP4 only under this tag.
  if (settings.code == "HEVC" && std::string(muxer.oformat->name) == "mp4") {
    stream_->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');
  }
  // The stream starts with the encoder's time base; drain rescales packets in case the muxer
  // changes it.
  stream_->time_base = c.time_base;
  stream_->avg_frame_rate = c.framerate;

  picture_->format = c.pix_fmt;
  picture_->width = c.width;
  picture_->height = c.height;
  // One picture buffer is allocated here and reused for every frame.
  if (av_frame_get_buffer(picture_.get(), 0) < 0) throw EngineError("Not enough memory for a video frame");
}

void VideoTrack::add(const DibFrame& frame, const std::function<void(AVPacket&)>& write) {
  if (frame.width() != settings_.width || frame.height() != settings_.height ||
      (frame.bitCount() != 24 && frame.bitCount() != 32)) {
    throw EngineError("A frame does not match the video's format");
  }
  // The converter is built on the first frame and rebuilt only when the input depth switches
  // between 24 and 32 bits.
  if (!scaler_ || scalerInputBits_ != frame.bitCount()) {
    const AVPixelFormat input = frame.bitCount() == 24 ? AV_PIX_FMT_BGR24 : AV_PIX_FMT_BGR0;
    scaler_.reset(sws_getContext(frame.width(), frame.height(), input, settings_.width, settings_.height,
                                 encoder_->pix_fmt, SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr,
                                 nullptr, nullptr));
    if (!scaler_) throw EngineError("The frames cannot be converted for the video encoder");
    const int* matrix = sws_getCoefficients(highDefinition(settings_) ? SWS_CS_ITU709 : SWS_CS_ITU601);
    const bool fullRange = encoder_->color_range == AVCOL_RANGE_JPEG;
    // Input is full-range RGB (1); output uses the same matrix the stream is tagged with, in the
    // encoder's range. Brightness 0, and contrast and saturation of 1 << 16 (1.0 in 16.16 fixed
    // point) leave the picture unchanged.
    sws_setColorspaceDetails(scaler_.get(), matrix, 1, matrix, fullRange ? 1 : 0, 0, 1 << 16, 1 << 16);
    scalerInputBits_ = frame.bitCount();
  }
  // The encoder may still hold a reference to the previous picture; this gives a private buffer
  // before it is overwritten.
  if (av_frame_make_writable(picture_.get()) < 0) throw EngineError("Not enough memory for a video frame");
  // The bitmap's rows run bottom-up: start at the top row and step backwards.
  const std::uint8_t* top = frame.scanLine(0);
  const int stride = -static_cast<int>(frame.stride());
  sws_scale(scaler_.get(), &top, &stride, 0, frame.height(), picture_->data, picture_->linesize);
  // At a fixed rate the pts is the frame index. Otherwise it is the start of this picture in ms,
  // read before the count is raised: with 40 ms frames, the third picture (frames_ 2) gets pts 80.
  picture_->pts = settings_.framesPerSecond > 0 ? frames_ : endMs();
  ++frames_;
  if (const int r = avcodec_send_frame(encoder_.get(), picture_.get()); r < 0) {
    throw EngineError("The video encoder refused a frame: " + avErrorText(r));
  }
  drain(write);
}

void VideoTrack::flush(const std::function<void(AVPacket&)>& write) {
  // A null frame switches the encoder to draining; drain then returns after AVERROR_EOF.
  avcodec_send_frame(encoder_.get(), nullptr);
  drain(write);
}

void VideoTrack::drain(const std::function<void(AVPacket&)>& write) {
  for (;;) {
    const int r = avcodec_receive_packet(encoder_.get(), packet_.get());
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return;
    if (r < 0) throw EngineError("The video encoder failed: " + avErrorText(r));
    // Every picture lasts the frame time, the last one too.
    packet_->duration = settings_.framesPerSecond > 0 ? 1 : settings_.frameTimeMs;
    av_packet_rescale_ts(packet_.get(), encoder_->time_base, stream_->time_base);
    packet_->stream_index = stream_->index;
    write(*packet_);
    av_packet_unref(packet_.get());
  }
}

}  // namespace moravel::media
