// The soundtrack of an MP4, WebM or Matroska file: read from the soundtrack's stream as the
// core opened it (so every kind of sound file the AVI writer takes is taken here too), turned
// into the encoder's samples, and encoded, a piece at a time, so that memory does not grow
// with the length of the sound.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/audio/sample_layout.h"
#include "engine/audio/sound_fades.h"
#include "engine/avi/avi_objects.h"
#include "engine/codecs/lavc_handles.h"
#include "engine/container/lavf_handles.h"
#include "engine/container/media_encoder.h"

namespace moravel::media {

class SoundTrack {
 public:
  // Adds an audio stream to muxer for the sound of source, the audio stream of the file at
  // path, which must outlive this track. Throws EngineError naming the file. With fades, the
  // sound is to be ended by finishAt, which places the fade-out.
  SoundTrack(AVFormatContext& muxer, avi::AviStream& source, const std::string& path, SoundCodec codec,
             const audio::SoundFades& fades = {});
  AVStream* stream() const { return stream_; }

  // Encodes the sound up to endMs milliseconds from its start (or to its end, when shorter),
  // handing every packet to write. With a fade-out, the sound's last fade-out time before
  // endMs waits for finishAt: the end it fades to is not known yet.
  void encodeUntil(std::int64_t endMs, const std::function<void(AVPacket&)>& write);
  // Encodes the rest of the sound and empties the encoder.
  void finish(const std::function<void(AVPacket&)>& write);
  // Encodes only what has been read so far (the sound up to the last picture) and empties
  // the encoder: the end of a recording that was stopped.
  void finishRead(const std::function<void(AVPacket&)>& write);
  // Encodes the sound up to end (or to its own end, when shorter), the fade-out ending there,
  // and empties the encoder: the end of a sound cut to the video.
  void finishAt(const audio::MediaTime& end, const std::function<void(AVPacket&)>& write);
  // The sound's length in milliseconds.
  std::int64_t lengthMs() const;

 private:
  void readSource(std::int64_t frames);
  void encodeFifo(bool all, const std::function<void(AVPacket&)>& write);
  void drain(const std::function<void(AVPacket&)>& write);
  void flushAll(const std::function<void(AVPacket&)>& write);

  std::string path_;
  avi::AviStream& source_;
  audio::SampleLayout layout_;
  std::int64_t sourceFrames_ = 0;
  std::int64_t sourceRead_ = 0;
  std::int64_t readLimit_ = 0;  // the frame reading stops at: the sound's end, or the video's
  audio::SoundFades fades_;
  audio::FadeEnvelope envelope_{{}, 1, 0};
  int channels_ = 0;
  AVStream* stream_ = nullptr;
  codecs::CodecContextPtr encoder_;
  SwrPtr resampler_;
  AudioFifoPtr fifo_;
  codecs::FramePtr frame_;
  codecs::PacketPtr packet_;
  std::vector<std::uint8_t> raw_;
  std::vector<float> floats_;
  std::int64_t samplesEncoded_ = 0;
  bool flushedResampler_ = false;
};

}  // namespace moravel::media
