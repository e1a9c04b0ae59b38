// A video with a frame rate of its own: each picture's share in whole frames, the total exact
// to one frame, transitions taken half from each picture; and the frames of a transition.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <numeric>

#include "engine/base/engine_error.h"
#include "engine/render/frame_schedule.h"
#include "engine/render/transition.h"

namespace moravel {
namespace {

TEST(FrameSchedule, SharesAreWholeFramesAndTheTotalIsExact) {
  const struct {
    std::size_t pictures;
    std::int64_t frameTimeMs;
    int fps;
    std::int64_t transitionMs;
    std::int64_t frames;      // pictures x frame time, in frames
    std::int64_t transition;  // frames of the first transition
  } cases[] = {
      {3, 1000, 25, 400, 75, 10},   {3, 1000, 25, 440, 75, 11},  {3, 1001, 24, 1000, 72, 24},
      {7, 333, 30, 0, 70, 0},       {7, 333, 30, 1000, 70, 10},  // never more than a share
      {1, 5000, 60, 1000, 300, 0},  {2, 10, 24, 1000, 0, 0},     // shares of no frame at all
      {240, 4000, 50, 1000, 48000, 50}, {0, 1000, 25, 1000, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.pictures) + " x " + std::to_string(c.frameTimeMs) + " ms at " +
                 std::to_string(c.fps) + " fps, transition " + std::to_string(c.transitionMs));
    const FrameSchedule schedule(c.pictures, c.frameTimeMs, c.fps, c.transitionMs);
    EXPECT_EQ(schedule.frameCount(), c.frames);
    EXPECT_LE(std::llabs(schedule.frameCount() * 1000 - static_cast<std::int64_t>(c.pictures) * c.frameTimeMs * c.fps),
              500);
    if (c.pictures > 1) {
      EXPECT_EQ(schedule.transitionFrames(0), c.transition);
    }
    if (c.pictures > 0) {
      EXPECT_EQ(schedule.transitionFrames(c.pictures - 1), 0);  // none after the last
    }
    // Every frame belongs to one picture's plain part or to one transition.
    std::int64_t counted = 0;
    for (std::size_t i = 0; i < c.pictures; ++i) {
      counted += schedule.plainFrames(i) + schedule.transitionFrames(i);
      const std::int64_t share = schedule.start(i + 1) - schedule.start(i);
      EXPECT_LE(schedule.transitionFrames(i), share);
      EXPECT_GE(schedule.plainFrames(i), 0);
    }
    EXPECT_EQ(counted, schedule.frameCount());
  }
}

DibFrame solid(int bits, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
  DibFrame frame(8, 2, bits);
  const int step = bits / 8;
  for (std::size_t at = 0; at + 2 < frame.imageSize(); at += static_cast<std::size_t>(step)) {
    frame.bits()[at] = b;
    frame.bits()[at + 1] = g;
    frame.bits()[at + 2] = r;
  }
  return frame;
}

TEST(Transition, CrossfadeBlackAndSlide) {
  for (const int bits : {24, 32}) {
    SCOPED_TRACE(bits);
    const DibFrame red = solid(bits, 0, 0, 255), lime = solid(bits, 0, 255, 0);
    DibFrame out;
    // The middle frame of an odd count is the mean of the two.
    drawTransition(Transition::Crossfade, red, lime, 5, 11, out);
    EXPECT_EQ(out.scanLine(0)[1], 128);
    EXPECT_EQ(out.scanLine(0)[2], 128);
    drawTransition(Transition::Crossfade, red, lime, 0, 11, out);
    EXPECT_GT(out.scanLine(0)[2], out.scanLine(0)[1]);
    // Through black: the first half's last frame is black, then the next picture rises.
    drawTransition(Transition::Black, red, lime, 4, 10, out);
    EXPECT_EQ(out.scanLine(1)[2], 0);
    EXPECT_EQ(out.scanLine(1)[1], 0);
    drawTransition(Transition::Black, red, lime, 3, 10, out);
    EXPECT_GT(out.scanLine(1)[2], 0);
    drawTransition(Transition::Black, red, lime, 9, 10, out);
    EXPECT_GT(out.scanLine(1)[1], 200);
    EXPECT_EQ(out.scanLine(1)[2], 0);
    // A slide halfway: the old picture's right half on the left, the new one's left half on the right.
    drawTransition(Transition::Slide, red, lime, 2, 5, out);
    const int step = bits / 8;
    EXPECT_EQ(out.scanLine(0)[3 * step + 2], 255);
    EXPECT_EQ(out.scanLine(0)[4 * step + 1], 255);
    EXPECT_EQ(out.scanLine(0)[4 * step + 2], 0);
  }
  DibFrame out;
  EXPECT_THROW(drawTransition(Transition::Crossfade, DibFrame(8, 2, 8), DibFrame(8, 2, 8), 0, 2, out), EngineError);
  EXPECT_THROW(drawTransition(Transition::Crossfade, solid(24, 0, 0, 0), solid(32, 0, 0, 0), 0, 2, out), EngineError);
  EXPECT_THROW(drawTransition(Transition::Crossfade, solid(24, 0, 0, 0), solid(24, 0, 0, 0), 2, 2, out), EngineError);
}

TEST(Transition, Names) {
  for (const Transition t : {Transition::None, Transition::Crossfade, Transition::Black, Transition::Slide}) {
    EXPECT_EQ(transitionNamed(transitionName(t)), t);
  }
  EXPECT_EQ(transitionNamed("CrossFade"), Transition::Crossfade);
  EXPECT_EQ(transitionNamed("wipe"), std::nullopt);
}

}  // namespace
}  // namespace moravel
