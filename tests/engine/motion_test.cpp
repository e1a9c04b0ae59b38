// Paths of the slow zoom and pan, and frames drawn along them.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/render/motion.h"

namespace moravel {
namespace {

TEST(MotionPath, CoversOrKeepsWholeAndAlternates) {
  const QSize source(300, 200);
  const QRectF whole(0, 0, 300, 200);
  const struct {
    Framing framing;
    bool covers;  // every view within the source; otherwise every view around it
  } cases[] = {{Framing::Fill, true}, {Framing::Stretch, true}, {Framing::Fit, false}, {Framing::Center, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(framingName(c.framing));
    const MotionPath even = motionPath(0, source, c.framing), odd = motionPath(1, source, c.framing);
    for (const MotionPath& path : {even, odd, motionPath(7, source, c.framing)}) {
      for (double t = 0; t <= 1.0; t += 0.125) {
        const QRectF view = path.at(t);
        EXPECT_TRUE(c.covers ? whole.contains(view) : view.contains(whole)) << t;
        // The frame's shape throughout.
        EXPECT_NEAR(view.width() / view.height(), 1.5, 1e-9);
      }
    }
    EXPECT_EQ(even.at(0), whole);
    EXPECT_NE(even.to, whole);
    // The next picture moves back: its start is where a mirrored even path would end.
    EXPECT_EQ(odd.to, whole);
    EXPECT_EQ(odd.from.size(), even.to.size());
    EXPECT_NEAR(odd.from.center().x() - 150, -(even.to.center().x() - 150), 1e-9);
    // The same picture gives the same path.
    EXPECT_EQ(motionPath(0, source, c.framing).to, even.to);
  }
}

std::uint32_t pixel(const DibFrame& frame, int x, int row) {
  std::uint32_t value;
  std::memcpy(&value, frame.scanLine(row) + 4 * x, 4);
  return value & 0xFFFFFF;
}

TEST(MotionFrame, DrawsTheViewAndBlackBeyondTheSource) {
  DibFrame source(30, 20, 32);
  for (int row = 0; row < 20; ++row) {
    for (int x = 0; x < 30; ++x) std::memcpy(source.scanLine(row) + 4 * x, "\x40\x80\xC0\xFF", 4);
  }
  DibFrame out;
  // The whole source: one colour everywhere.
  drawMotionFrame(source, MotionPath{QRectF(0, 0, 30, 20), QRectF(0, 0, 30, 20)}, 0.5, 20, 12, out);
  ASSERT_EQ(out.width(), 20);
  ASSERT_EQ(out.bitCount(), 32);
  for (const auto& [x, row] : {std::pair{0, 0}, std::pair{19, 11}, std::pair{10, 6}}) {
    EXPECT_EQ(pixel(out, x, row), 0xC08040u) << x << "," << row;
  }
  // A view twice the source's width, centred: a quarter of the frame black on either side.
  drawMotionFrame(source, MotionPath{QRectF(-15, 0, 60, 20), QRectF(-15, 0, 60, 20)}, 0, 20, 12, out);
  EXPECT_EQ(pixel(out, 0, 6), 0u);
  EXPECT_EQ(pixel(out, 19, 6), 0u);
  EXPECT_EQ(pixel(out, 10, 6), 0xC08040u);
}

}  // namespace
}  // namespace moravel
