/*
 * Encodes a soundtrack for a libavformat muxer in pieces. Each piece is read from an AVI-style
 * stream, converted to interleaved float with any fade envelope applied, resampled into the
 * encoder's format and rate, and queued in a FIFO that is cut into encoder-sized frames.
 * encodeUntil is called as pictures arrive and holds back the last fade-out length. Exactly one of
 * finish, finishAt or finishRead then ends the track. finishAt first moves the read limit and
 * rebuilds the envelope so the fade-out ends at the cut. Every packet goes to the caller's write
 * callback, already rescaled to the stream's time base.
 */
#include "engine/container/sound_track.h"

#include <algorithm>
#include <limits>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include "engine/audio/pcm_conversion.h"
#include "engine/base/engine_error.h"

namespace moravel::media {
namespace {

// Sample frames read from the file at a time: a tenth of a second at 48 kHz.
constexpr std::int64_t kReadFrames = 4800;

// Every soundtrack error names the file, so the caller can tell a bad sound from a bad video.
[[noreturn]] void failSound(const std::string& path, const std::string& reason) {
  throw EngineError("Soundtrack \"" + path + "\": " + reason);
}

// The libavcodec encoder to look up by name, and the sample format it is fed.
struct CodecChoice {
  const char* encoder;
  AVSampleFormat format;
};

// AAC takes planar float and Opus packed float. Pcm, and any value outside the switch, falls to
// 16-bit little-endian PCM.
CodecChoice choiceFor(SoundCodec codec) {
  switch (codec) {
    case SoundCodec::Aac:
      return {"aac", AV_SAMPLE_FMT_FLTP};
    case SoundCodec::Opus:
      return {"libopus", AV_SAMPLE_FMT_FLT};
    case SoundCodec::Pcm:
      break;
  }
  return {"pcm_s16le", AV_SAMPLE_FMT_S16};
}

// The source's rate where the encoder takes it; else the encoder's lowest rate above it, or
// its highest (Opus knows only a few rates).
int rateFor(const AVCodec& codec, int sourceRate) {
  // A null list means the encoder accepts any rate, so the source's rate is kept.
  if (codec.supported_samplerates == nullptr) return sourceRate;
  int above = 0, highest = 0;
  // The list ends with 0. With a list {8000, 16000, 48000}, a 44100 Hz source gets 48000 (lowest
  // above), and a 96000 Hz source gets 48000 (highest, since none is above).
  for (const int* r = codec.supported_samplerates; *r != 0; ++r) {
    if (*r == sourceRate) return sourceRate;
    if (*r > sourceRate && (above == 0 || *r < above)) above = *r;
    highest = std::max(highest, *r);
  }
  return above != 0 ? above : highest;
}

}  // namespace

SoundTrack::SoundTrack(AVFormatContext& muxer, avi::AviStream& source, const std::string& path, SoundCodec codec,
                       const audio::SoundFades& fades)
    : path_(path), source_(source), fades_(fades) {
  // The first ReadFormat call only asks for the format's size. Sizes outside 16..4096 bytes are
  // refused before any buffer is allocated.
  std::int32_t size = 0;
  if (source.ReadFormat(0, nullptr, &size) != avi::AVIERR_OK || size < 16 || size > 4096) {
    failSound(path, "the sound's format cannot be read");
  }
  std::vector<std::uint8_t> format(static_cast<std::size_t>(size));
  if (source.ReadFormat(0, format.data(), &size) != avi::AVIERR_OK) {
    failSound(path, "the sound's format cannot be read");
  }
  layout_ = audio::describeSamples(format.data(), format.size());
  if (layout_.encoding == audio::SampleEncoding::Unsupported || layout_.sampleRate <= 0 || layout_.channels <= 0) {
    failSound(path, "its samples are stored in a form that cannot be converted (use PCM or IEEE float)");
  }
  // A negative length from the stream counts as an empty sound. readLimit_ starts at the whole
  // sound and only finishAt lowers it.
  sourceFrames_ = std::max<std::int32_t>(0, source.Length());
  readLimit_ = sourceFrames_;
  // Until the end is known only the fade-in applies.
  envelope_ = audio::FadeEnvelope(fades_, layout_.sampleRate, std::numeric_limits<std::int64_t>::max());
  channels_ = std::min(layout_.channels, 2);  // more channels are mixed down to stereo

  const CodecChoice choice = choiceFor(codec);
  const AVCodec* encoder = avcodec_find_encoder_by_name(choice.encoder);
  if (encoder == nullptr) failSound(path, std::string("this system's libavcodec lacks the ") + choice.encoder + " encoder");
  encoder_.reset(avcodec_alloc_context3(encoder));
  stream_ = avformat_new_stream(&muxer, nullptr);
  frame_.reset(av_frame_alloc());
  packet_.reset(av_packet_alloc());
  // Every one of these allocations is checked before any is used.
  if (!encoder_ || stream_ == nullptr || !frame_ || !packet_) throw EngineError("Not enough memory for the sound encoder");
  AVCodecContext& c = *encoder_;
  c.sample_fmt = choice.format;
  c.sample_rate = rateFor(*encoder, layout_.sampleRate);
  // The channel count is already at most 2 here, so the default layout is mono or stereo.
  av_channel_layout_default(&c.ch_layout, channels_);
  // Timestamps count samples at the encoder's rate, so encodeFifo can use the running sample count
  // as pts.
  c.time_base = AVRational{1, c.sample_rate};
  // PCM has no bit rate to choose. Compressed sound gets 96 kb/s for mono and 160 kb/s for stereo.
  if (codec != SoundCodec::Pcm) c.bit_rate = channels_ == 1 ? 96000 : 160000;
  // Muxers that keep codec headers in the file header need them in extradata rather than in each
  // packet.
  if ((muxer.oformat->flags & AVFMT_GLOBALHEADER) != 0) c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (const int r = avcodec_open2(&c, encoder, nullptr); r < 0) {
    failSound(path, "the " + std::string(choice.encoder) + " encoder does not start: " + avErrorText(r));
  }
  if (avcodec_parameters_from_context(stream_->codecpar, &c) < 0) throw EngineError("The sound stream cannot be described");
  stream_->time_base = c.time_base;

  AVChannelLayout inputLayout{};
  av_channel_layout_default(&inputLayout, channels_);
  SwrContext* swr = nullptr;
  // The resampler takes the packed float that convertFrames produces at the source's rate. It
  // gives back the encoder's sample format, rate and layout.
  if (swr_alloc_set_opts2(&swr, &c.ch_layout, c.sample_fmt, c.sample_rate, &inputLayout, AV_SAMPLE_FMT_FLT,
                          layout_.sampleRate, 0, nullptr) < 0 ||
      swr_init(swr) < 0) {
    swr_free(&swr);
    throw EngineError("The sound cannot be resampled for the encoder");
  }
  resampler_.reset(swr);
  // The FIFO starts with room for 4096 samples; av_audio_fifo_write grows it as needed.
  fifo_.reset(av_audio_fifo_alloc(c.sample_fmt, channels_, 4096));
  if (!fifo_) throw EngineError("Not enough memory for the sound encoder");
}

// For example, 480000 frames at 48000 Hz give 10000 ms. The constructor refused a rate of 0 or
// less, so the division is defined.
std::int64_t SoundTrack::lengthMs() const { return sourceFrames_ * 1000 / layout_.sampleRate; }

void SoundTrack::readSource(std::int64_t frames) {
  // Reading never passes readLimit_, so a sound cut by finishAt stops at the cut.
  frames = std::min(frames, readLimit_ - sourceRead_);
  if (frames <= 0) return;
  const std::int64_t first = sourceRead_;
  raw_.resize(static_cast<std::size_t>(frames * layout_.blockAlign));
  std::int32_t bytes = 0, got = 0;
  const avi::HRESULT r = source_.Read(static_cast<std::int32_t>(sourceRead_), static_cast<std::int32_t>(frames),
                                      raw_.data(), static_cast<std::int32_t>(raw_.size()), &bytes, &got);
  // A refused read or a read of zero frames before the limit means the file ends earlier than its
  // stated length.
  if (r != avi::AVIERR_OK || got <= 0) failSound(path_, "the file cannot be read to its end (damaged or shortened)");
  sourceRead_ += got;
  floats_.resize(static_cast<std::size_t>(got) * static_cast<std::size_t>(channels_));
  const audio::OutputLayout out{audio::OutputSampleFormat::Float, channels_};
  audio::convertFrames(layout_, raw_.data(), static_cast<std::size_t>(got), out,
                       reinterpret_cast<std::uint8_t*>(floats_.data()));
  // The envelope is indexed by absolute frame number, so each piece is faded at its true position
  // in the sound.
  if (fades_.any()) envelope_.apply(floats_.data(), channels_, first, static_cast<std::size_t>(got));
  const auto* input = reinterpret_cast<const std::uint8_t*>(floats_.data());
  // swr_get_out_samples gives an upper bound on the output for got input frames plus what the
  // resampler still buffers. The frame is sized to it so swr_convert cannot run out of room.
  const int room = swr_get_out_samples(resampler_.get(), got);
  codecs::FramePtr converted(av_frame_alloc());
  converted->format = encoder_->sample_fmt;
  converted->nb_samples = room;
  av_channel_layout_copy(&converted->ch_layout, &encoder_->ch_layout);
  if (av_frame_get_buffer(converted.get(), 0) < 0) throw EngineError("Not enough memory for the sound");
  const int made = swr_convert(resampler_.get(), converted->extended_data, room, &input, got);
  if (made < 0) throw EngineError("The sound cannot be resampled");
  av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(converted->extended_data), made);
}

void SoundTrack::encodeUntil(std::int64_t endMs, const std::function<void(AVPacket&)>& write) {
  // The last outMs before endMs are held back, because their fade depends on an end not yet known.
  // With endMs 10000 and outMs 2000 at 48000 Hz, reading stops at 8000 ms, that is frame 384000,
  // or at readLimit_ if that is lower.
  const std::int64_t until = std::max<std::int64_t>(0, endMs - fades_.outMs);
  const std::int64_t wanted = std::min(readLimit_, until * layout_.sampleRate / 1000);
  while (sourceRead_ < wanted) readSource(std::min(kReadFrames, wanted - sourceRead_));
  // all is false, so only whole encoder frames are sent; the remainder waits in the FIFO for the
  // next call.
  encodeFifo(false, write);
}

void SoundTrack::finish(const std::function<void(AVPacket&)>& write) {
  // Each chunk is encoded as soon as it is read, so the FIFO holds at most one chunk's worth plus
  // a partial frame.
  while (sourceRead_ < readLimit_) {
    readSource(kReadFrames);
    encodeFifo(false, write);
  }
  flushAll(write);
}

void SoundTrack::finishAt(const audio::MediaTime& end, const std::function<void(AVPacket&)>& write) {
  // The limit never falls below what was already read, because those frames cannot be unread. It
  // never rises above the sound's length either. For example, an end of 10 s at 48000 Hz gives
  // 480000, which a 300000-frame sound cuts to 300000.
  readLimit_ = std::max(sourceRead_, std::min(sourceFrames_, audio::frameAt(end, layout_.sampleRate)));
  // The envelope is rebuilt with the real end, so frames read from here on get the fade-out that
  // ends at readLimit_.
  envelope_ = audio::FadeEnvelope(fades_, layout_.sampleRate, readLimit_);
  finish(write);
}

void SoundTrack::flushAll(const std::function<void(AVPacket&)>& write) {
  // The resampler's delayed samples are pulled out only once, even if flushAll runs again.
  if (!flushedResampler_) {
    flushedResampler_ = true;
    codecs::FramePtr rest(av_frame_alloc());
    rest->format = encoder_->sample_fmt;
    rest->nb_samples = 4096;
    av_channel_layout_copy(&rest->ch_layout, &encoder_->ch_layout);
    if (av_frame_get_buffer(rest.get(), 0) == 0) {
      // With no input, swr_convert returns the samples the resampler still holds, up to 4096.
      const int made = swr_convert(resampler_.get(), rest->extended_data, 4096, nullptr, 0);
      if (made > 0) av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(rest->extended_data), made);
    }
  }
  encodeFifo(true, write);
  // A null frame puts the encoder into draining, so drain then receives every packet it still
  // holds, ending with AVERROR_EOF.
  avcodec_send_frame(encoder_.get(), nullptr);
  drain(write);
}

void SoundTrack::finishRead(const std::function<void(AVPacket&)>& write) {
  // Only the FIFO and the encoder are emptied here; nothing more is read from the source.
  encodeFifo(true, write);
  avcodec_send_frame(encoder_.get(), nullptr);
  drain(write);
}

void SoundTrack::encodeFifo(bool all, const std::function<void(AVPacket&)>& write) {
  // When the encoder reports no fixed frame size, as PCM encoders do, pieces of 1024 samples are
  // used.
  const int frameSize = encoder_->frame_size > 0 ? encoder_->frame_size : 1024;
  const bool smallLast = (encoder_->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) != 0 ||
                         (encoder_->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) != 0;
  // Without all, a remainder shorter than a frame stays queued. With all, it is sent too. For
  // example, AAC with 1024-sample frames and 300 samples left sends 300 real samples padded with
  // 724 of silence, unless the encoder takes a short last frame.
  while (av_audio_fifo_size(fifo_.get()) >= frameSize || (all && av_audio_fifo_size(fifo_.get()) > 0)) {
    const int take = std::min(frameSize, av_audio_fifo_size(fifo_.get()));
    // Each frame gets a new buffer, since the encoder may still reference the one sent before.
    av_frame_unref(frame_.get());
    frame_->format = encoder_->sample_fmt;
    frame_->sample_rate = encoder_->sample_rate;
    // A last piece shorter than a frame is padded with silence where the encoder needs whole frames.
    frame_->nb_samples = (take < frameSize && !smallLast) ? frameSize : take;
    av_channel_layout_copy(&frame_->ch_layout, &encoder_->ch_layout);
    if (av_frame_get_buffer(frame_.get(), 0) < 0) throw EngineError("Not enough memory for the sound");
    av_samples_set_silence(frame_->extended_data, 0, frame_->nb_samples, channels_, encoder_->sample_fmt);
    av_audio_fifo_read(fifo_.get(), reinterpret_cast<void**>(frame_->extended_data), take);
    frame_->pts = samplesEncoded_;
    // Padding counts too, so the next frame's pts follows the samples actually encoded.
    samplesEncoded_ += frame_->nb_samples;
    if (const int r = avcodec_send_frame(encoder_.get(), frame_.get()); r < 0) {
      throw EngineError("The sound encoder refused the sound: " + avErrorText(r));
    }
    drain(write);
  }
}

void SoundTrack::drain(const std::function<void(AVPacket&)>& write) {
  for (;;) {
    const int r = avcodec_receive_packet(encoder_.get(), packet_.get());
    // EAGAIN means the encoder needs more input; EOF means it has been fully drained after a null
    // frame.
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return;
    if (r < 0) throw EngineError("The sound encoder failed: " + avErrorText(r));
    // The muxer may have changed the stream's time base when it wrote the header, so packets are
    // converted from the encoder's sample-based time base.
    av_packet_rescale_ts(packet_.get(), encoder_->time_base, stream_->time_base);
    packet_->stream_index = stream_->index;
    write(*packet_);
    av_packet_unref(packet_.get());
  }
}

}  // namespace moravel::media
