// Writes MP4, WebM and Matroska files through libavformat: the frames as they come, the
// soundtrack interleaved with them, the index at the end (for MP4 moved to the front, so a
// file starts playing while it downloads). The file is written through a descriptor only:
// the one its creator reserved for the path (OutputReservation), or one of a file this
// writer makes new.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/audio/sound_fades.h"
#include "engine/container/container_kind.h"
#include "engine/frame/dib_frame.h"

namespace moravel {

struct MediaSettings {
  int width = 800;
  int height = 600;
  int frameTimeMs = 1000;
  int framesPerSecond = 0;  // 0: one picture every frameTimeMs
  std::string videoCode;   // empty: the container's default compressor
  std::int32_t quality = 5000;
  std::string soundtrack;  // empty: no sound
  audio::SoundFades fades;  // with any, the sound ends with the pictures, faded out there
  int threads = 0;         // encoder threads; 0: the encoder's own choice
};

// Why settings cannot be written into a file of kind, or an empty text.
std::string mediaSettingsProblem(const ContainerDescription& kind, const MediaSettings& settings);

class MediaWriter {
 public:
  // Starts the file. Throws EngineError with the reason (naming the soundtrack when it is
  // the soundtrack's fault).
  MediaWriter(const ContainerDescription& kind, const std::string& path, const MediaSettings& settings);
  ~MediaWriter();
  MediaWriter(const MediaWriter&) = delete;
  MediaWriter& operator=(const MediaWriter&) = delete;

  // Adds the next picture (24 or 32 bits, rows bottom-up, of the video's size).
  void addFrame(const DibFrame& frame);
  // Ends the file: the encoder's last pictures, with withSound the rest of the soundtrack
  // (the file then lasts as long as the longer of the two), without it the sound up to the
  // last picture, and the index. A sound with fades always ends with the last picture, its
  // fade-out ending there. A file ended
  // early is as playable as a complete one. Throws EngineError when the disk refused a write.
  void finish(bool withSound);
  std::int64_t framesWritten() const;
  // errno of the first write the system refused; 0 when none was.
  int writeError() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace moravel
