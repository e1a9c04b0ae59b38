// A soundtrack's fade-in at its start and fade-out at its end: the gain each sample frame
// is played at, and the samples of a piece scaled by it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace moravel::audio {

struct SoundFades {
  std::int64_t inMs = 0;   // 0: the sound starts at full volume
  std::int64_t outMs = 0;  // 0: the sound ends at full volume
  bool any() const { return inMs > 0 || outMs > 0; }
};

// The gains of a sound of sampleRate frames a second that ends on frame endFrame (exclusive):
// the fade-in rises in a straight line from 0 on frame 0 to full after inMs, the fade-out
// falls in a straight line to 0 on frame endFrame - 1. Where the two overlap they multiply.
class FadeEnvelope {
 public:
  FadeEnvelope(const SoundFades& fades, int sampleRate, std::int64_t endFrame);

  double gain(std::int64_t frame) const;
  // Scales frames interleaved float sample frames of channels channels, the first being
  // frame firstFrame of the sound.
  void apply(float* samples, int channels, std::int64_t firstFrame, std::size_t frames) const;

 private:
  std::int64_t inFrames_;
  std::int64_t outFrames_;
  std::int64_t endFrame_;
};

// A time as a fraction of a second, units / perSecond (perSecond > 0): a video's end is
// exact so, as frames at a frame rate.
struct MediaTime {
  std::int64_t units = 0;
  std::int64_t perSecond = 1;
};

// The sample frame of a sound of sampleRate frames a second that plays at time (rounded down).
std::int64_t frameAt(const MediaTime& time, int sampleRate);

}  // namespace moravel::audio
