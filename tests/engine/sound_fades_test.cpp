// The fade envelope: straight ramps from 0 at the first frame and to 0 at the last, products
// where they overlap, and the scaling of interleaved samples.
#include <gtest/gtest.h>

#include <vector>

#include "engine/audio/sound_fades.h"

namespace moravel::audio {
namespace {

TEST(FadeEnvelope, RampsAsSet) {
  // 1000 frames a second: a millisecond is a frame.
  const struct {
    SoundFades fades;
    std::int64_t end;
    std::int64_t frame;
    double gain;
  } cases[] = {
      {{100, 0}, 1000, 0, 0.0},     {{100, 0}, 1000, 50, 0.5},   {{100, 0}, 1000, 100, 1.0},
      {{100, 0}, 1000, 999, 1.0},   {{0, 200}, 1000, 999, 0.0},  {{0, 200}, 1000, 899, 0.5},
      {{0, 200}, 1000, 799, 1.0},   {{0, 200}, 1000, 0, 1.0},    {{0, 0}, 1000, 0, 1.0},
      {{600, 600}, 1000, 500, 500.0 / 600 * 499.0 / 600},  // overlapping fades multiply
      {{0, 200}, 1000, 1000, 0.0},  // beyond the end
  };
  for (const auto& c : cases) {
    const FadeEnvelope envelope(c.fades, 1000, c.end);
    EXPECT_NEAR(envelope.gain(c.frame), c.gain, 1e-9) << c.fades.inMs << "/" << c.fades.outMs << " at " << c.frame;
  }
}

TEST(FadeEnvelope, ScalesEveryChannelOfAFrame) {
  const FadeEnvelope envelope({4, 0}, 1000, 100);
  std::vector<float> samples(12, 1.0f);  // six stereo frames, starting at frame 1
  envelope.apply(samples.data(), 2, 1, 6);
  const std::vector<float> expected = {0.25f, 0.25f, 0.5f, 0.5f, 0.75f, 0.75f, 1, 1, 1, 1, 1, 1};
  EXPECT_EQ(samples, expected);
}

TEST(FadeEnvelope, SampleFrameAtAVideoTime) {
  EXPECT_EQ(frameAt({50, 24}, 48000), 100000);  // 50 frames at 24 a second
  EXPECT_EQ(frameAt({49, 24}, 44100), 90037);   // 90037.5, rounded down
  EXPECT_EQ(frameAt({2000, 1000}, 44100), 88200);
  EXPECT_EQ(frameAt({3600LL * 24 * 60, 60}, 192000), 3600LL * 24 * 192000);  // a day at 60 a second
}

}  // namespace
}  // namespace moravel::audio
