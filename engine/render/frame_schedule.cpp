/*
 * Turns picture counts and times into frame numbers. start rounds each picture's first frame to
 * the nearest whole frame. transitionFrames and plainFrames take all their counts from differences
 * of start, so the frame counts follow those rounded starts and the error never builds up over the
 * list.
 */
#include "engine/render/frame_schedule.h"

#include <algorithm>

namespace moravel {

FrameSchedule::FrameSchedule(std::size_t pictures, std::int64_t frameTimeMs, int framesPerSecond,
                             std::int64_t transitionMs)
    : pictures_(pictures), frameTimeMs_(frameTimeMs), rate_(framesPerSecond), transitionMs_(transitionMs) {}

std::int64_t FrameSchedule::start(std::size_t index) const {
  // round(index * frameTimeMs * rate / 1000); a day per picture at 60 frames a second over
  // millions of pictures stays far inside 64 bits.
  const std::int64_t ms = static_cast<std::int64_t>(index) * frameTimeMs_ * rate_;
  // All terms are non-negative, so adding 500 rounds halves up: index 3, 1500 ms, 25 fps gives
  // 112500, then 113000 / 1000 = frame 113.
  return (ms + 500) / 1000;
}

std::int64_t FrameSchedule::transitionFrames(std::size_t index) const {
  // The last picture has no transition after it. pictures 0 falls here too.
  if (transitionMs_ <= 0 || index + 1 >= pictures_) return 0;
  const std::int64_t asked = (transitionMs_ * rate_ + 500) / 1000;
  const std::int64_t before = start(index + 1) - start(index);
  const std::int64_t after = start(index + 2) - start(index + 1);
  // Clamped to both shares so a transition never outlasts either picture: 1000 ms at 25 fps asks
  // 25 frames, but 600 ms shares (15 frames each) give 15.
  return std::max<std::int64_t>(0, std::min({asked, before, after}));
}

std::int64_t FrameSchedule::plainFrames(std::size_t index) const {
  const std::int64_t share = start(index + 1) - start(index);
  // The part of the previous transition taken from this picture's start: for 15 frames, 7 come
  // from the picture before, so 8 come from here.
  const std::int64_t fromPrevious = index > 0 ? transitionFrames(index - 1) - transitionBefore(index - 1) : 0;
  return std::max<std::int64_t>(0, share - fromPrevious - transitionBefore(index));
}

}  // namespace moravel
