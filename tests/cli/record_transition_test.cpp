// Transitions from the command line: a frame rate of its own, the video still pictures x frame
// time long, the transition frames as they should look, and in AVI the frames that repeat the
// one before stored as empty chunks, judged by FFmpeg and by where GStreamer places frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "tests/cli/recorder_helpers.h"
#include "tests/support/gstreamer_oracle.h"
#include "tests/support/test_paths.h"

namespace moravel {
namespace {

using namespace clitest;

constexpr int kWidth = 64, kHeight = 48;
constexpr std::size_t kFrameBytes = std::size_t{kWidth} * kHeight * 3;

// Every frame of the video at its own rate (25 a second), repeats included, as rgb24.
std::vector<std::vector<std::uint8_t>> framesAt25(const std::string& path) {
  const ProcessResult r = testing::runProcess({"ffmpeg", "-v", "error", "-i", path, "-map", "0:v:0", "-vf", "fps=25",
                                               "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
  std::vector<std::vector<std::uint8_t>> frames;
  if (r.exitCode != 0) return frames;
  for (std::size_t at = 0; at + kFrameBytes <= r.out.size(); at += kFrameBytes) {
    frames.emplace_back(r.out.begin() + static_cast<std::ptrdiff_t>(at),
                        r.out.begin() + static_cast<std::ptrdiff_t>(at + kFrameBytes));
  }
  return frames;
}

// The positions (frame numbers) of the frames GStreamer's demuxer hands out with data.
std::vector<long> gstreamerFramePositions(const std::string& path) {
  const ProcessResult r = testing::runProcess({"timeout", "120", "gst-launch-1.0", "-v", "filesrc", "location=" + path,
                                               "!", "avidemux", "!", "identity", "silent=false", "!", "fakesink"});
  std::vector<long> positions;
  const std::regex offset("duration: 0:00:00\\.040000000, offset: (\\d+),");
  for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), offset); it != std::sregex_iterator(); ++it) {
    positions.push_back(std::stol((*it)[1]));
  }
  return positions;
}

bool near(const std::array<int, 3>& rgb, const std::array<int, 3>& expected, int levels) {
  for (int i = 0; i < 3; ++i) {
    if (std::abs(rgb[i] - expected[i]) > levels) return false;
  }
  return true;
}

std::string text(const std::array<int, 3>& rgb) {
  return std::to_string(rgb[0]) + "," + std::to_string(rgb[1]) + "," + std::to_string(rgb[2]);
}

// Red, lime and blue for a second each at 25 frames a second, transitions of 11 frames
// (440 ms) centred on frames 25 and 50: 20..30 and 45..55.
TEST(RecorderTransitions, LastPicturesTimesFrameTimeWithTheTransitionsBetween) {
  const std::string dir = testing::scratchDir("cli_transitions");
  const std::vector<std::string> pictures = {solidPicture(dir + "/red.bmp", "red", kWidth, kHeight),
                                             solidPicture(dir + "/lime.bmp", "lime", kWidth, kHeight),
                                             solidPicture(dir + "/blue.bmp", "blue", kWidth, kHeight)};
  const std::array<int, 3> red{255, 0, 0}, lime{0, 255, 0}, blue{0, 0, 255}, black{0, 0, 0};
  for (const char* kind : {"crossfade", "black", "slide"}) {
    const struct {
      const char* name;
      std::vector<std::string> extra;
      int levels;          // how far a colour may stray in the encoding; < 0: only the plain frames
      bool emptyRepeats;   // an AVI written on the fly: repeats are empty chunks
    } files[] = {
        {"clip.avi", {}, 4, true},
        {"h264.avi", {"-c", "H264"}, 12, true},
        {"scratch.avi", {"--scratch"}, 4, false},
        {"clip.mp4", {}, 12, false},
        {"clip8.avi", {"-d", "8"}, -1, true},  // blended at full depth, then put on the palette
    };
    for (const auto& file : files) {
      const std::string name = file.name;
      SCOPED_TRACE(std::string(kind) + " " + name);
      const std::string out = dir + "/" + kind + "-" + name;
      std::vector<std::string> args = {"-o", out, "-W", std::to_string(kWidth), "-H", std::to_string(kHeight),
                                       "-t", "1000", "--transition", kind, "--transition-time", "440"};
      args.insert(args.end(), file.extra.begin(), file.extra.end());
      args.insert(args.end(), pictures.begin(), pictures.end());
      const ProcessResult r = record(args);
      ASSERT_EQ(r.exitCode, 0) << r.err;

      const auto streams = testing::probeStreams(out);
      const auto* video = streamOf(streams, "video");
      ASSERT_NE(video, nullptr);
      EXPECT_EQ(video->at("r_frame_rate"), "25/1");
      EXPECT_NEAR(std::atof(video->at("duration").c_str()), 3.0, 0.001);
      const auto frames = framesAt25(out);
      ASSERT_EQ(frames.size(), 75u);
      const int levels = std::max(file.levels, 4);
      for (const auto& [frame, colour] : {std::pair{0, red}, std::pair{19, red}, std::pair{31, lime}, std::pair{44, lime},
                                          std::pair{56, blue}, std::pair{74, blue}}) {
        const auto seen = rgbAt(frames[static_cast<std::size_t>(frame)], kWidth, kWidth / 2, kHeight / 2);
        EXPECT_TRUE(near(seen, colour, levels)) << "frame " << frame << ": " << text(seen);
      }
      const auto& middle = frames[25];
      if (file.levels < 0) continue;  // blends are dithered onto the palette
      if (std::string(kind) == "crossfade") {
        // The middle frame is the mean of the two pictures.
        const auto seen = rgbAt(middle, kWidth, kWidth / 2, kHeight / 2);
        EXPECT_TRUE(near(seen, {128, 128, 0}, levels + 2)) << text(seen);
      } else if (std::string(kind) == "black") {
        const auto seen = rgbAt(frames[24], kWidth, kWidth / 2, kHeight / 2);
        EXPECT_TRUE(near(seen, black, levels)) << text(seen);
      } else {
        // Halfway the old picture holds the left half, the new one the right.
        EXPECT_TRUE(near(rgbAt(middle, kWidth, 8, kHeight / 2), red, levels));
        EXPECT_TRUE(near(rgbAt(middle, kWidth, kWidth - 8, kHeight / 2), lime, levels));
      }

      if (!file.emptyRepeats) continue;
      // The frames with data: the first, the transitions, the first of each picture after
      // one, and the last; every other frame is an empty chunk that repeats the one before.
      // GStreamer places each at its frame, a twenty-fifth of a second long.
      std::vector<long> expected = {0};
      for (int f = 20; f <= 31; ++f) expected.push_back(f);
      for (int f = 45; f <= 56; ++f) expected.push_back(f);
      expected.push_back(74);
      EXPECT_EQ(gstreamerFramePositions(out), expected);
      EXPECT_EQ(video->at("nb_read_frames"), std::to_string(expected.size()));
      // The 49 repeats cost their index entries only: the file holds the frames with data
      // and the headers (a 32-bit frame is 12288 bytes; all 75 frames would take 921600).
      EXPECT_LT(slurp(out).size(), expected.size() * std::size_t{kWidth} * kHeight * 4 + 65536);
      if (name != "clip.avi") continue;
      const testing::GstVideo gst = testing::gstreamerDecodeVideo(out);
      EXPECT_TRUE(gst.clean) << gst.log;
      EXPECT_EQ(gst.frameRate, "25/1");
    }
  }
}

// Without a transition nothing changes: one frame per picture at the frame time.
TEST(RecorderTransitions, NoneKeepsOneFramePerPicture) {
  const std::string dir = testing::scratchDir("cli_transition_none");
  const std::string red = solidPicture(dir + "/red.bmp", "red", kWidth, kHeight);
  for (const std::vector<std::string>& extra : {std::vector<std::string>{}, {"--transition", "none", "--fps", "60"}}) {
    std::vector<std::string> args = {"-o", dir + "/plain.avi", "-t", "500", "-W", "64", "-H", "48", red, red};
    const std::string plainBytes = (record(args).exitCode == 0) ? slurp(dir + "/plain.avi") : "";
    args[1] = dir + "/other.avi";
    args.insert(args.end(), extra.begin(), extra.end());
    ASSERT_EQ(record(args).exitCode, 0);
    EXPECT_FALSE(plainBytes.empty());
    EXPECT_TRUE(slurp(dir + "/other.avi") == plainBytes);
  }
}

TEST(RecorderTransitions, UsageErrors) {
  const std::string dir = testing::scratchDir("cli_transition_usage");
  const std::string picture = solidPicture(dir + "/red.bmp", "red", 16, 16);
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--transition", "wipe"}, "--transition must be crossfade, black, slide or none, not \"wipe\""},
      {{"--fps", "23"}, "--fps must be 24, 25, 30, 50 or 60, not 23"},
      {{"--transition-time", "-5"}, "--transition-time must not be negative, not -5"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"-o", dir + "/out.avi"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(picture);
    const ProcessResult r = record(args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace moravel
