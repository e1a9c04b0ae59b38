// Pictures with transparent parts as the recorder records them: line art on a transparent
// ground stays visible when stretched, and what shows behind an icon depends on the placement.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/cli/recorder_helpers.h"
#include "tests/support/test_paths.h"

namespace moravel {
namespace {

using namespace clitest;

// The share of a gray frame's pixels for which `counts` holds, in percent.
template <typename Predicate>
double sharePercent(const std::vector<std::uint8_t>& gray, Predicate counts) {
  std::size_t n = 0;
  for (const std::uint8_t v : gray) n += counts(v) ? 1 : 0;
  return gray.empty() ? 0 : 100.0 * static_cast<double>(n) / static_cast<double>(gray.size());
}

TEST(RecorderTransparency, BlackLineArtOnATransparentGroundStaysVisibleWhenStretched) {
  struct Case {
    const char* file;
    double minDarkPercent;  // the drawing's lines and text
  };
  const Case cases[] = {{"libwmf/formula1.wmf", 5.0},          // a formula in black text
                        {"libemf2svg/emf/test-125.emf", 0.3}};  // a scatter plot in thin black lines
  const std::string dir = testing::scratchDir("cli_line_art");
  const std::string out = dir + "/out.avi";
  std::vector<std::string> args = {"-o", out, "-W", "640", "-H", "480", "--framing", "stretch"};
  for (const Case& c : cases) args.push_back(testing::media(c.file));
  const ProcessResult r = record(args);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto frames = testing::decodeVideoFrames(out, "gray", 640, 480);
  ASSERT_EQ(frames.size(), std::size(cases));
  for (std::size_t i = 0; i < frames.size(); ++i) {
    EXPECT_GT(sharePercent(frames[i], [](std::uint8_t v) { return v > 200; }), 80.0) << cases[i].file;
    EXPECT_GT(sharePercent(frames[i], [](std::uint8_t v) { return v < 128; }), cases[i].minDarkPercent)
        << cases[i].file;
  }
}

TEST(RecorderTransparency, AnIconShowsWhiteBehindItStretchedAndBlackCentred) {
  const std::string dir = testing::scratchDir("cli_icon_ground");
  const std::string icon = testing::media("pillow/ico/python.ico");  // 48 x 48, corners transparent
  struct Case {
    std::vector<std::string> placement;
    std::array<int, 3> ground;
  };
  const std::array<int, 3> white{255, 255, 255}, black{0, 0, 0};
  for (const Case& c : {Case{{}, white}, Case{{"--center"}, black}}) {
    const std::string out = dir + "/icon" + std::to_string(c.placement.size()) + ".avi";
    std::vector<std::string> args = {"-o", out, "-W", "96", "-H", "96"};
    args.insert(args.end(), c.placement.begin(), c.placement.end());
    args.push_back(icon);
    const ProcessResult r = record(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto frames = testing::decodeVideoFrames(out, "rgb24", 96, 96);
    ASSERT_EQ(frames.size(), 1u);
    const bool centred = !c.placement.empty();
    // The icon's transparent corner: at the frame's corner when stretched, at (24, 24) when centred.
    EXPECT_EQ(rgbAt(frames[0], 96, centred ? 24 : 0, centred ? 24 : 0), c.ground) << centred;
    EXPECT_EQ(rgbAt(frames[0], 96, 95, 95), centred ? black : white);
    // The snake's body in the middle is neither.
    const auto body = rgbAt(frames[0], 96, 48, centred ? 34 : 20);
    EXPECT_NE(body, white);
    EXPECT_NE(body, black);
  }
}

}  // namespace
}  // namespace moravel
