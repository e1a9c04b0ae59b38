// Where each picture's frames lie in a video of a fixed frame rate: picture i starts on
// frame round(i x frame time x rate), so each share is a whole number of frames and the
// video lasts pictures x frame time to within one frame. A transition takes its frames half
// from the end of the picture before and half from the start of the next.
#pragma once

#include <cstddef>
#include <cstdint>

namespace moravel {

class FrameSchedule {
 public:
  // pictures >= 0, frameTimeMs >= 1, framesPerSecond >= 1, transitionMs >= 0.
  FrameSchedule(std::size_t pictures, std::int64_t frameTimeMs, int framesPerSecond, std::int64_t transitionMs);

  // The frame picture `index` starts on; index == pictures gives the video's frame count.
  std::int64_t start(std::size_t index) const;
  std::int64_t frameCount() const { return start(pictures_); }
  // Frames of the transition from picture index to index + 1: the asked time in whole
  // frames, no more than either picture's share.
  std::int64_t transitionFrames(std::size_t index) const;
  // Of those, the frames taken from the end of picture index (the rest from the next).
  std::int64_t transitionBefore(std::size_t index) const { return transitionFrames(index) / 2; }
  // Frames that show picture index alone, between its transitions.
  std::int64_t plainFrames(std::size_t index) const;

 private:
  std::size_t pictures_;
  std::int64_t frameTimeMs_;
  int rate_;
  std::int64_t transitionMs_;
};

}  // namespace moravel
