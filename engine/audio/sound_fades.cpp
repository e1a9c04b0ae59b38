/*
 * Turns the fade lengths from milliseconds into frames once, at construction. Each frame's gain is
 * then the product of a rising in-ramp and a falling out-ramp. apply leaves untouched every frame
 * that lies between the two ramps.
 */
#include "engine/audio/sound_fades.h"

#include <algorithm>

namespace moravel::audio {

namespace {

// A negative length counts as no fade, and the result rounds down: 10 ms at 44100 Hz is 441
// frames.
std::int64_t framesOf(std::int64_t ms, int sampleRate) { return std::max<std::int64_t>(0, ms) * sampleRate / 1000; }

}  // namespace

FadeEnvelope::FadeEnvelope(const SoundFades& fades, int sampleRate, std::int64_t endFrame)
    : inFrames_(framesOf(fades.inMs, sampleRate)), outFrames_(framesOf(fades.outMs, sampleRate)), endFrame_(endFrame) {}

double FadeEnvelope::gain(std::int64_t frame) const {
  double g = 1.0;
  // Frame 0 gets gain 0, and frame inFrames_ is the first at full volume.
  if (inFrames_ > 0 && frame < inFrames_) g *= static_cast<double>(std::max<std::int64_t>(0, frame)) / inFrames_;
  // With endFrame 1000 and 100 fade-out frames, frame 999 has left 0 and gain 0. Frame 950 has
  // left 49 and gain 0.49.
  const std::int64_t left = endFrame_ - 1 - frame;  // frames after this one
  if (outFrames_ > 0 && left < outFrames_) g *= static_cast<double>(std::max<std::int64_t>(0, left)) / outFrames_;
  return g;
}

void FadeEnvelope::apply(float* samples, int channels, std::int64_t firstFrame, std::size_t frames) const {
  for (std::size_t i = 0; i < frames; ++i) {
    const std::int64_t frame = firstFrame + static_cast<std::int64_t>(i);
    // Most of a long sound lies between the fades.
    if (frame >= inFrames_ && endFrame_ - 1 - frame >= outFrames_) continue;
    const auto g = static_cast<float>(gain(frame));
    for (int c = 0; c < channels; ++c) samples[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] *= g;
  }
}

std::int64_t frameAt(const MediaTime& time, int sampleRate) {
  // Split so that long sounds at high rates do not overflow.
  const std::int64_t whole = time.units / time.perSecond, part = time.units % time.perSecond;
  // For example, 1001/30000 s at 48000 Hz gives whole 0 and part 1001. Then 1001*48000/30000 =
  // 1601, since 1601.6 rounds down.
  return whole * sampleRate + part * sampleRate / time.perSecond;
}

}  // namespace moravel::audio
