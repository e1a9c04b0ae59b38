// How moravel-record places a picture of another shape: fit by default, fill, stretch and
// centre on the command line and in a project, judged by what FFmpeg and GStreamer decode.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "tests/cli/recorder_helpers.h"
#include "tests/support/gstreamer_oracle.h"
#include "tests/support/test_paths.h"

namespace moravel {
namespace {

using namespace clitest;

// The frame size is passed to the recorder as -W and -H, asked of FFmpeg when decoding, and used
// by seenBy to pick where to sample.
constexpr int kWidth = 160, kHeight = 120;

// Allows up to 12 per channel, which leaves room for the colour drift of lossy MP4 and WebM
// coding. For example, (3, 5, 243) against blue (0, 0, 255) differs by at most 12, so it passes; a
// channel off by 13 fails.
bool near(const std::array<int, 3>& rgb, const std::array<int, 3>& expected) {
  for (int i = 0; i < 3; ++i) {
    if (std::abs(rgb[i] - expected[i]) > 12) return false;
  }
  return true;
}

// The colour seen at the frame's left and right edges and in its middle, by both judges.
struct Seen {
  std::array<int, 3> left, middle, right;
};

// Samples the middle row (y = 60) at columns 2, 80 and 157. A 60 x 120 picture fitted into 160 x
// 120 keeps scale 1, since min(160/60, 120/120) = 1. It then covers about columns 50 to 109, so
// columns 2 and 157 fall on the borders and column 80 falls on the picture.
std::vector<Seen> seenBy(const std::vector<std::vector<std::uint8_t>>& frames) {
  std::vector<Seen> seen;
  for (const auto& f : frames) {
    seen.push_back({rgbAt(f, kWidth, 2, kHeight / 2), rgbAt(f, kWidth, kWidth / 2, kHeight / 2),
                    rgbAt(f, kWidth, kWidth - 3, kHeight / 2)});
  }
  return seen;
}

TEST(RecorderFraming, ATallPictureFitsBetweenBlackBordersAndFillCoversTheFrame) {
  const std::string dir = testing::scratchDir("cli_framing");
  // The picture is half as wide as it is tall, narrower in shape than the 4:3 frame, so fitting
  // must leave borders at the sides.
  const std::string tall = solidPicture(dir + "/tall.bmp", "blue", 60, 120);
  const std::string project = dir + "/old.mrv";
  // A project from before framing was a choice: it records stretched, as it always did.
  spit(project, "[Images]\n1=tall.bmp\n[Settings]\nWidth=160\nHeight=120\nTime=500\n");
  const std::array<int, 3> black{0, 0, 0}, blue{0, 0, 255};
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool bordered;
  };
  // "bordered" means black is expected at both side columns and blue in the middle. The upper-case
  // FILL case shows that the framing value is accepted in either case. old-fit shows that
  // --framing overrides a project without a framing setting.
  const Case cases[] = {
      {"fit.avi", {tall}, true},  // a new job fits
      {"fit.mp4", {tall}, true},
      {"fill.avi", {"--framing", "fill", tall}, false},
      {"fill.webm", {"--framing", "FILL", tall}, false},
      {"stretch.avi", {"--framing", "stretch", tall}, false},
      {"old.avi", {"--project", project}, false},
      {"old-fit.avi", {"--project", project, "--framing", "fit"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = dir + "/" + c.name;
    // The shared options come first and each case's own options and picture follow them. A project
    // case therefore gets its -W and -H from here as well.
    std::vector<std::string> args = {"-o", out, "-W", std::to_string(kWidth), "-H", std::to_string(kHeight)};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProcessResult r = record(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto ffmpeg = testing::decodeVideoFrames(out, "rgb24", kWidth, kHeight);
    const testing::GstVideo gst = testing::gstreamerDecodeVideo(out);
    // A single picture must give exactly one frame in each decoder; otherwise the sampling below
    // would judge the wrong frames.
    ASSERT_EQ(ffmpeg.size(), 1u);
    ASSERT_EQ(gst.frames.size(), 1u) << gst.log;
    std::vector<Seen> seen = seenBy(ffmpeg);
    // GStreamer's frame comes as BGRA and is turned into rgb24 so the same rgbAt sampling applies.
    // "seen" then holds both decoders' views, and each is checked alike.
    for (const Seen& s : seenBy({testing::bgraToRgb24(gst.frames[0])})) seen.push_back(s);
    for (const Seen& s : seen) {
      EXPECT_TRUE(near(s.middle, blue));
      EXPECT_TRUE(near(s.left, c.bordered ? black : blue)) << s.left[0] << " " << s.left[1] << " " << s.left[2];
      EXPECT_TRUE(near(s.right, c.bordered ? black : blue)) << s.right[0] << " " << s.right[1] << " " << s.right[2];
    }
  }
}

// A bad or clashing framing is a usage error with exit code 2, apart from the exit code 1 of a
// recording that fails.
TEST(RecorderFraming, UnknownOrConflictingFramingIsAUsageError) {
  const std::string dir = testing::scratchDir("cli_framing_usage");
  const std::string picture = solidPicture(dir + "/red.bmp", "red", 16, 16);
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--framing", "zoom"}, "--framing must be fit, fill, stretch or center, not \"zoom\""},
      {{"--framing", "fit", "--center"}, "give either --center or --framing, not both"},
  };
  for (const auto& c : cases) {
    // No frame size is given here; the options under test go before the picture, which is always
    // last.
    std::vector<std::string> args = {"-o", dir + "/out.avi"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(picture);
    const ProcessResult r = record(args);
    EXPECT_EQ(r.exitCode, 2);
    // The message only has to appear somewhere in stderr, so text around it does not matter.
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  // --center and --framing center agree.
  EXPECT_EQ(record({"-o", dir + "/centred.avi", "--center", "--framing", "center", picture}).exitCode, 0);
}

}  // namespace
}  // namespace moravel
