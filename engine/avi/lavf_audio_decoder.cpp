/*
 * Decodes compressed sound into interleaved 16-bit samples with FFmpeg, reading the encoded bytes
 * from a ByteSource through custom I/O callbacks. The constructor probes the container, picks the
 * best audio stream, opens its decoder and builds a converter that keeps the rate and reduces the
 * channels to mono or stereo. read() pulls samples through State::fill, which alternates receiving
 * frames with sending packets and converts each frame into the pending buffer. Every failure
 * throws AudioDecodeError, flagged as not sound only for unknown formats or no decodable audio.
 */
#include "engine/avi/lavf_audio_decoder.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
}

namespace moravel::avi {
namespace {

// Only the containers and decoders of the kinds we take: every other one of FFmpeg's many
// parsers stays out of reach of a crafted file.
constexpr char kFormats[] = "mp3,flac,ogg,mov,mp4,m4a,3gp,3g2,mj2,aac";
constexpr char kCodecs[] = "mp3float,mp3,flac,vorbis,libvorbis,opus,libopus,aac,aac_fixed,alac";
// Size of the read buffer handed to avio; after that the AVIOContext owns it and IoFree frees it.
constexpr int kIoBuffer = 64 * 1024;
constexpr int kMaxChannels = 64;
constexpr int kMaxRate = 768000;

std::string errorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

struct FormatClose {
  void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct IoFree {
  // The buffer is freed through io->buffer, not the original pointer, because avio may replace it,
  // and avio_context_free leaves it to the caller.
  void operator()(AVIOContext* io) const {
    if (io) av_freep(&io->buffer);
    avio_context_free(&io);
  }
};
struct CodecFree {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct SwrFree {
  void operator()(SwrContext* s) const { swr_free(&s); }
};
struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};

// Kept on the heap so its address, given to avio as the callbacks' opaque pointer, never moves;
// members are destroyed in reverse, so format closes before io is freed.
struct State {
  std::shared_ptr<ByteSource> source;
  std::uint64_t at = 0;  // where the next read of the source starts
  std::unique_ptr<AVIOContext, IoFree> io;
  std::unique_ptr<AVFormatContext, FormatClose> format;
  std::unique_ptr<AVCodecContext, CodecFree> codec;
  std::unique_ptr<SwrContext, SwrFree> swr;
  std::unique_ptr<AVFrame, FrameFree> frame{av_frame_alloc()};
  std::unique_ptr<AVPacket, PacketFree> packet{av_packet_alloc()};
  int stream = -1;
  int inChannels = 0;  // what the decoder gave when opened, and the converter was made for
  int channels = 0;
  int rate = 0;
  AVSampleFormat inFormat = AV_SAMPLE_FMT_NONE;
  std::vector<std::int16_t> pending;  // converted samples of the last frame not yet given out
  std::size_t pendingAt = 0;
  std::int64_t given = 0;  // sample frames given out so far, for messages
  bool flushing = false, ended = false;

  // Serves avio reads from the source at at, clamped to what remains: with 1000 bytes, at 900 and
  // size 65536, 100 bytes are read. End of source gives AVERROR_EOF, a failed read AVERROR(EIO).
  static int readPacket(void* opaque, std::uint8_t* buf, int size) {
    auto* s = static_cast<State*>(opaque);
    const std::uint64_t total = s->source->size();
    if (s->at >= total) return AVERROR_EOF;
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(size), total - s->at));
    if (!s->source->readAt(s->at, buf, n)) return AVERROR(EIO);
    s->at += n;
    return static_cast<int>(n);
  }
  // AVSEEK_SIZE asks for the total length and the AVSEEK_FORCE bit is ignored; a target past the
  // end is accepted, a negative one refused.
  static std::int64_t seek(void* opaque, std::int64_t offset, int whence) {
    auto* s = static_cast<State*>(opaque);
    const auto total = static_cast<std::int64_t>(s->source->size());
    if (whence == AVSEEK_SIZE) return total;
    std::int64_t base = 0;
    switch (whence & ~AVSEEK_FORCE) {
      case SEEK_SET: base = 0; break;
      case SEEK_CUR: base = static_cast<std::int64_t>(s->at); break;
      case SEEK_END: base = total; break;
      default: return AVERROR(EINVAL);
    }
    const std::int64_t to = base + offset;
    if (to < 0) return AVERROR(EINVAL);
    s->at = static_cast<std::uint64_t>(to);
    return to;
  }

  [[noreturn]] void damaged(const std::string& what) const {
    // The message's position is the time given out so far: 132300 frames at 44100 Hz read as
    // 3.000.
    const double seconds = rate > 0 ? static_cast<double>(given) / rate : 0.0;
    char at[64];
    std::snprintf(at, sizeof at, "%.3f", seconds);
    throw AudioDecodeError("the " + std::string(codec ? avcodec_get_name(codec->codec_id) : "sound") +
                               " data is damaged after " + at + " s of sound (" + what + ")",
                           false);
  }

  // Converts the decoded frame into pending samples.
  void convert() {
    const AVFrame& f = *frame;
    // The decoder may change its own idea of the format midway (a damaged or crafted file); the
    // converter was made for the first one.
    if (f.format != inFormat || f.sample_rate != rate || f.ch_layout.nb_channels != inChannels || f.nb_samples < 0 ||
        f.extended_data == nullptr) {
      damaged("the sound changes its format midway");
    }
    // An upper bound on the output for this frame plus anything the converter holds back; pending
    // is trimmed to the count actually produced.
    const int out = swr_get_out_samples(swr.get(), f.nb_samples);
    if (out < 0) damaged(errorText(out));
    pending.resize(static_cast<std::size_t>(out) * static_cast<std::size_t>(channels));
    auto* outData = reinterpret_cast<std::uint8_t*>(pending.data());
    // Output is one interleaved S16 plane; the input planes are passed as the decoder left them.
    const int n = swr_convert(swr.get(), &outData, out, const_cast<const std::uint8_t**>(f.extended_data), f.nb_samples);
    if (n < 0) damaged(errorText(n));
    pending.resize(static_cast<std::size_t>(n) * static_cast<std::size_t>(channels));
    pendingAt = 0;
  }

  // Decodes until pending holds samples or the sound ends.
  void fill() {
    // A received frame may convert to no samples, so the loop runs until pending has values or the
    // sound ended. EAGAIN means the decoder wants input, unless it was already sent the flush,
    // when nothing more will come.
    while (pendingAt >= pending.size() && !ended) {
      const int got = avcodec_receive_frame(codec.get(), frame.get());
      if (got == 0) {
        convert();
        av_frame_unref(frame.get());
        continue;
      }
      if (got == AVERROR_EOF) {
        ended = true;
        break;
      }
      if (got != AVERROR(EAGAIN)) damaged(errorText(got));
      if (flushing) {
        ended = true;
        break;
      }
      sendNextPacket();
    }
  }

  void sendNextPacket() {
    for (;;) {
      const int r = av_read_frame(format.get(), packet.get());
      if (r == AVERROR_EOF) {
        // At the container's end a null packet starts the decoder's drain; AVERROR_EOF from that
        // send means it is already draining and is tolerated.
        flushing = true;
        const int f = avcodec_send_packet(codec.get(), nullptr);
        if (f < 0 && f != AVERROR_EOF) damaged(errorText(f));
        return;
      }
      if (r < 0) damaged(errorText(r));
      // Packets of other streams are dropped and reading goes on.
      if (packet->stream_index != stream) {
        av_packet_unref(packet.get());
        continue;
      }
      // Called only after receiving a frame gave EAGAIN, so the decoder is ready for input and a
      // failure here is treated as damage.
      const int sent = avcodec_send_packet(codec.get(), packet.get());
      av_packet_unref(packet.get());
      if (sent < 0) damaged(errorText(sent));
      return;
    }
  }
};

class LavfAudioDecoder final : public AudioDecoder {
 public:
  explicit LavfAudioDecoder(std::shared_ptr<ByteSource> source);
  int channels() const override { return s_->channels; }
  int rate() const override { return s_->rate; }
  std::string codecName() const override { return avcodec_get_name(s_->codec->codec_id); }
  std::int64_t declaredFrames() const override;
  std::int64_t read(std::int16_t* out, std::int64_t maxFrames) override;

 private:
  std::unique_ptr<State> s_;
};

LavfAudioDecoder::LavfAudioDecoder(std::shared_ptr<ByteSource> source) : s_(std::make_unique<State>()) {
  State& s = *s_;
  s.source = std::move(source);
  // frame and packet are allocated in State's member initializers; null means that allocation
  // failed.
  if (!s.frame || !s.packet) throw AudioDecodeError("not enough memory for the sound decoder", false);
  auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBuffer));
  if (!buffer) throw AudioDecodeError("not enough memory for the sound decoder", false);
  s.io.reset(avio_alloc_context(buffer, kIoBuffer, 0, &s, State::readPacket, nullptr, State::seek));
  if (!s.io) {
    av_free(buffer);
    throw AudioDecodeError("not enough memory for the sound decoder", false);
  }
  AVFormatContext* format = avformat_alloc_context();
  if (!format) throw AudioDecodeError("not enough memory for the sound decoder", false);
  format->pb = s.io.get();
  // With AVFMT_FLAG_CUSTOM_IO, closing the format context leaves pb alone; the io member frees it.
  format->flags |= AVFMT_FLAG_CUSTOM_IO;
  // The strings are duplicated because the context frees them itself.
  format->format_whitelist = av_strdup(kFormats);
  format->codec_whitelist = av_strdup(kCodecs);
  // No file name and no forced format: the container is probed from the bytes the callbacks read.
  if (const int r = avformat_open_input(&format, nullptr, nullptr, nullptr); r < 0) {
    // avformat_open_input frees the context on failure.
    throw AudioDecodeError("no sound format we know (" + errorText(r) + ")", true);
  }
  s.format.reset(format);
  if (const int r = avformat_find_stream_info(format, nullptr); r < 0) {
    throw AudioDecodeError("the sound file cannot be read (" + errorText(r) + ")", false);
  }
  const AVCodec* decoder = nullptr;
  // Picks the audio stream FFmpeg ranks best and its decoder; the codec whitelist is enforced when
  // avcodec_open2 opens it.
  s.stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
  if (s.stream < 0 || !decoder) throw AudioDecodeError("the file holds no sound we can decode", true);
  const AVStream* st = format->streams[s.stream];
  s.codec.reset(avcodec_alloc_context3(decoder));
  if (!s.codec) throw AudioDecodeError("not enough memory for the sound decoder", false);
  if (avcodec_parameters_to_context(s.codec.get(), st->codecpar) < 0) {
    throw AudioDecodeError("the sound stream's parameters are damaged", false);
  }
  s.codec->pkt_timebase = st->time_base;
  s.codec->codec_whitelist = av_strdup(kCodecs);
  s.codec->thread_count = 1;
  // Damaged data is an error, not something to skip silently (a gap in the sound): frames
  // with a wrong checksum or that do not decode stop the decoding.
  s.codec->err_recognition = AV_EF_CRCCHECK | AV_EF_EXPLODE;
  if (const int r = avcodec_open2(s.codec.get(), decoder, nullptr); r < 0) {
    throw AudioDecodeError("the " + std::string(decoder->name) + " decoder cannot start (" + errorText(r) + ")", false);
  }
  // These values are what convert() checks every later frame against.
  const int inChannels = s.codec->ch_layout.nb_channels;
  s.inChannels = inChannels;
  s.rate = s.codec->sample_rate;
  s.inFormat = s.codec->sample_fmt;
  if (inChannels < 1 || inChannels > kMaxChannels || s.rate < 1 || s.rate > kMaxRate || s.inFormat == AV_SAMPLE_FMT_NONE) {
    throw AudioDecodeError("the sound has an impossible format (" + std::to_string(inChannels) + " channels at " +
                               std::to_string(s.rate) + " Hz)",
                           false);
  }
  // Mono stays mono; any other count is mixed to stereo, so 6 channels give 2.
  s.channels = inChannels == 1 ? 1 : 2;
  // A stream that names no channel layout gets the usual one for its channel count, as the
  // ffmpeg program assumes.
  AVChannelLayout in{};
  if (s.codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) av_channel_layout_default(&in, inChannels);
  else av_channel_layout_copy(&in, &s.codec->ch_layout);
  AVChannelLayout out{};
  av_channel_layout_default(&out, s.channels);
  SwrContext* swr = nullptr;
  // Same rate in and out: only the sample format and the channel layout change. The converter
  // keeps its own copies of the layouts, so both are released right after.
  const int r = swr_alloc_set_opts2(&swr, &out, AV_SAMPLE_FMT_S16, s.rate, &in, s.inFormat, s.rate, 0, nullptr);
  av_channel_layout_uninit(&in);
  av_channel_layout_uninit(&out);
  // Owned before the check, so a failed init still frees it.
  s.swr.reset(swr);
  if (r < 0 || !swr || swr_init(swr) < 0) throw AudioDecodeError("the sound cannot be converted to 16-bit samples", false);
}

std::int64_t LavfAudioDecoder::declaredFrames() const {
  const AVFormatContext& f = *s_->format;
  const AVStream& st = *f.streams[s_->stream];
  // Only a length the file states (not one guessed from the bit rate and the file's size).
  if (st.duration == AV_NOPTS_VALUE || st.duration <= 0 || f.duration_estimation_method != AVFMT_DURATION_FROM_STREAM) {
    return -1;
  }
  // Converts the stream's duration into sample frames: 10000 in a 1/1000 time base at 44100 Hz
  // gives 441000.
  return av_rescale_q(st.duration, st.time_base, AVRational{1, s_->rate});
}

// Returns the frames given out, fewer than maxFrames only at the end; a null out skips them. With
// 2 channels and 2048 pending values, asking 600 frames copies 1200 values, leaving pendingAt at
// 1200.
std::int64_t LavfAudioDecoder::read(std::int16_t* out, std::int64_t maxFrames) {
  State& s = *s_;
  std::int64_t done = 0;
  while (done < maxFrames) {
    s.fill();
    if (s.pendingAt >= s.pending.size()) break;
    const auto available = static_cast<std::int64_t>((s.pending.size() - s.pendingAt) / static_cast<std::size_t>(s.channels));
    const std::int64_t n = std::min(available, maxFrames - done);
    const std::size_t values = static_cast<std::size_t>(n) * static_cast<std::size_t>(s.channels);
    if (out) std::memcpy(out + done * s.channels, s.pending.data() + s.pendingAt, values * sizeof(std::int16_t));
    s.pendingAt += values;
    done += n;
    s.given += n;
  }
  return done;
}

}  // namespace

std::unique_ptr<AudioDecoder> openLavfAudioDecoder(std::shared_ptr<ByteSource> source) {
  return std::make_unique<LavfAudioDecoder>(std::move(source));
}

}  // namespace moravel::avi
