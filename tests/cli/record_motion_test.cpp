// Motion from the command line: a test card glides steadily (the change from frame to frame
// has no spikes and no stills), the video has its frame rate, frame count and length, a
// filled picture covers every frame, a fitted one stays whole, and the same job gives the
// same file whatever the threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/cli/recorder_helpers.h"
#include "tests/support/test_paths.h"

namespace moravel {
namespace {

using namespace clitest;

constexpr int kWidth = 160, kHeight = 120;
// The mean absolute change of every byte from one frame to the next.
double change(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
  return sum / static_cast<double>(a.size());
}

// A card of fine detail: a grid, circles and a colour ramp, larger than the frame.
std::string testCard(const std::string& path, const std::string& size) {
  const ProcessResult r = testing::runProcess(
      {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=s=" + size, "-frames:v", "1", path});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return path;
}

TEST(RecorderMotion, TestCardGlidesSteadily) {
  const std::string dir = testing::scratchDir("cli_motion");
  const std::string card = testCard(dir + "/card.png", "640x480");
  const std::string out = dir + "/glide.avi";
  const ProcessResult r = record({"-o", out, "-W", std::to_string(kWidth), "-H", std::to_string(kHeight), "-t", "2000",
                                  "--motion", "--framing", "fill", card, card});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto streams = testing::probeStreams(out);
  const auto* video = streamOf(streams, "video");
  ASSERT_NE(video, nullptr);
  EXPECT_EQ(video->at("r_frame_rate"), "25/1");
  EXPECT_EQ(video->at("nb_read_frames"), "100");
  EXPECT_NEAR(std::atof(video->at("duration").c_str()), 4.0, 0.001);
  const auto frames = testing::decodeVideoFrames(out, "rgb24", kWidth, kHeight);
  ASSERT_EQ(frames.size(), 100u);
  for (const int picture : {0, 1}) {
    SCOPED_TRACE(picture);
    std::vector<double> changes;
    for (int k = picture * 50; k + 1 < picture * 50 + 50; ++k) {
      changes.push_back(change(frames[static_cast<std::size_t>(k)], frames[static_cast<std::size_t>(k) + 1]));
    }
    std::vector<double> sorted = changes;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    EXPECT_GT(median, 0.5);
    // Whole-pixel steps would show as frames that barely change between jumps.
    for (std::size_t k = 0; k < changes.size(); ++k) {
      EXPECT_LT(changes[k], 1.5 * median) << "frame " << picture * 50 + static_cast<int>(k);
      EXPECT_GT(changes[k], 0.5 * median) << "frame " << picture * 50 + static_cast<int>(k);
    }
  }
}

bool black(const std::array<int, 3>& rgb) { return rgb[0] < 8 && rgb[1] < 8 && rgb[2] < 8; }

// A tall white picture: filled it covers every frame, fitted it keeps black borders left and
// right in every frame and is never cut.
TEST(RecorderMotion, FillCoversFitStaysWhole) {
  const std::string dir = testing::scratchDir("cli_motion_framing");
  const std::string tall = solidPicture(dir + "/tall.bmp", "white", 60, 120);
  for (const char* framing : {"fill", "fit"}) {
    SCOPED_TRACE(framing);
    const std::string out = dir + "/" + framing + ".avi";
    const ProcessResult r = record({"-o", out, "-W", std::to_string(kWidth), "-H", std::to_string(kHeight), "-t",
                                    "1000", "--motion", "--framing", framing, tall, tall});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto frames = testing::decodeVideoFrames(out, "rgb24", kWidth, kHeight);
    ASSERT_EQ(frames.size(), 50u);
    for (std::size_t k = 0; k < frames.size(); ++k) {
      const auto& f = frames[k];
      if (std::string(framing) == "fill") {
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{kWidth - 1, kHeight - 1}, std::pair{0, kHeight - 1}}) {
          EXPECT_FALSE(black(rgbAt(f, kWidth, x, y))) << "frame " << k << " at " << x << "," << y;
        }
      } else {
        EXPECT_TRUE(black(rgbAt(f, kWidth, 0, kHeight / 2))) << "frame " << k;
        EXPECT_TRUE(black(rgbAt(f, kWidth, kWidth - 1, kHeight / 2))) << "frame " << k;
        // Whole: never wider than fitted (60 x 120) nor smaller than the zoom takes it (1 / 1.1),
        // so nothing of it is cut.
        int wide = 0, tall = 0;
        for (int x = 0; x < kWidth; ++x) wide += black(rgbAt(f, kWidth, x, kHeight / 2)) ? 0 : 1;
        for (int y = 0; y < kHeight; ++y) tall += black(rgbAt(f, kWidth, kWidth / 2, y)) ? 0 : 1;
        EXPECT_LE(wide, 61) << "frame " << k;
        EXPECT_GE(wide, 54) << "frame " << k;
        EXPECT_GE(tall, 108) << "frame " << k;
      }
    }
  }
}

// With a crossfade too, in MP4; the same job gives the same file on one thread and on many.
TEST(RecorderMotion, WithTransitionsAndReproducible) {
  const std::string dir = testing::scratchDir("cli_motion_same");
  const std::string card = testCard(dir + "/card.png", "320x240");
  const std::string red = solidPicture(dir + "/red.bmp", "red", 64, 48);
  std::string first;
  for (const char* threads : {"1", "3"}) {
    const std::string out = dir + "/run" + threads + ".mp4";
    const ProcessResult r = record({"-o", out, "-W", std::to_string(kWidth), "-H", std::to_string(kHeight), "-t",
                                    "1000", "--motion", "--transition", "crossfade", "--fps", "30", "--threads",
                                    threads, card, red, card});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto streams = testing::probeStreams(out);
    const auto* video = streamOf(streams, "video");
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->at("r_frame_rate"), "30/1");
    EXPECT_EQ(video->at("nb_read_frames"), "90");
    if (first.empty()) {
      first = slurp(out);
    } else {
      EXPECT_TRUE(slurp(out) == first) << "threads " << threads;
    }
  }
}

}  // namespace
}  // namespace moravel
