// The video of an MP4, WebM or Matroska file: frame bitmaps converted to the encoder's
// pictures (with the colour matrix the file declares) and encoded by libavcodec, each
// picture lasting the frame time to the millisecond.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/audio/sound_fades.h"
#include "engine/codecs/lavc_handles.h"
#include "engine/container/media_encoder.h"
#include "engine/frame/dib_frame.h"

struct AVFormatContext;
struct AVStream;

namespace moravel::media {

// Why settings cannot be recorded into a file of that muxer, or an empty text.
std::string videoSettingsProblem(const VideoSettings& settings);

class VideoTrack {
 public:
  // Adds the stream to muxer. Throws EngineError with the reason.
  VideoTrack(AVFormatContext& muxer, const VideoSettings& settings);
  AVStream* stream() const { return stream_; }

  // Encodes frame (24 or 32 bits, rows bottom-up) as the next picture, handing every
  // packet that comes out to write.
  void add(const DibFrame& frame, const std::function<void(AVPacket&)>& write);
  // Hands out the packets the encoder still holds.
  void flush(const std::function<void(AVPacket&)>& write);
  std::int64_t frames() const { return frames_; }
  // End of the pictures so far, exactly.
  audio::MediaTime end() const {
    return settings_.framesPerSecond > 0 ? audio::MediaTime{frames_, settings_.framesPerSecond}
                                         : audio::MediaTime{frames_ * settings_.frameTimeMs, 1000};
  }
  // End of the pictures so far, in milliseconds.
  std::int64_t endMs() const {
    return settings_.framesPerSecond > 0 ? frames_ * 1000 / settings_.framesPerSecond : frames_ * settings_.frameTimeMs;
  }

 private:
  void drain(const std::function<void(AVPacket&)>& write);

  VideoSettings settings_;
  AVStream* stream_ = nullptr;
  codecs::CodecContextPtr encoder_;
  codecs::FramePtr picture_;
  codecs::PacketPtr packet_;
  codecs::SwsPtr scaler_;
  int scalerInputBits_ = 0;
  std::int64_t frames_ = 0;
};

}  // namespace moravel::media
