// The encoding half of the media writer, as the FFmpeg module gives it (media_module.h): the
// video settings it checks and the encoder that writes one MP4, WebM or Matroska file
// through a descriptor the core opened. No FFmpeg header is needed to use it.
#pragma once

#include <cstdint>
#include <string>

#include "engine/audio/sound_fades.h"
#include "engine/avi/avi_objects.h"
#include "engine/container/container_kind.h"
#include "engine/frame/dib_frame.h"

namespace moravel::media {

struct VideoSettings {
  int width = 0;
  int height = 0;
  int frameTimeMs = 1000;
  int framesPerSecond = 0;  // 0: one picture every frameTimeMs
  std::string code;  // "H264", "HEVC", "VP90", "FFV1", "MJPG"
  std::int32_t quality = 5000;
  int threads = 0;   // 0: the encoder's own choice
};

enum class SoundCodec { Aac, Opus, Pcm };

// What an encoder is opened with. The descriptor and the sound stream stay the caller's and
// outlive the encoder.
struct MediaEncoderSetup {
  const ContainerDescription* kind = nullptr;
  std::string path;  // for messages only: the file is written through fd
  int fd = -1;
  VideoSettings video;
  avi::AviStream* sound = nullptr;  // null: no sound
  std::string soundPath;            // for messages about the sound
  SoundCodec soundCodec = SoundCodec::Pcm;
  audio::SoundFades fades;
};

// One file being written; see MediaWriter for what each call does. Failures throw EngineError.
class MediaEncoder {
 public:
  virtual ~MediaEncoder() = default;
  virtual void addFrame(const DibFrame& frame) = 0;
  virtual void finish(bool withSound) = 0;
  virtual std::int64_t framesWritten() const = 0;
  virtual int writeError() const = 0;
};

}  // namespace moravel::media
