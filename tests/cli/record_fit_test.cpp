// Fitting the frame time to the soundtrack: the arithmetic, the length read from WAV files,
// and moravel-record's --fit-soundtrack, judged by ffprobe's durations.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "job/run/recording_run.h"
#include "job/run/soundtrack_fit.h"
#include "tests/cli/recorder_helpers.h"
#include "tests/support/test_paths.h"
#include "tests/support/wav_fixture.h"

namespace moravel {
namespace {

using clitest::record;

// The table pins the rounding: 10000 / 3 = 3333.3 gives 3333, 10001 / 2 = 5000.5 gives 5001, 0 / 3
// is raised to 1, and 3,000,000,000,000 ms over one picture is held at the largest 32-bit value,
// 2,147,483,647.
TEST(FitToMusic, FrameTimeSharesTheLength) {
  const struct {
    std::int64_t lengthMs;
    std::size_t pictures;
    std::int32_t frameMs;
  } cases[] = {
      {10000, 4, 2500}, {10000, 3, 3333}, {10001, 2, 5001},  // nearest whole millisecond
      {5, 10, 1},       {0, 3, 1},        {1, 1, 1},          // never below 1
      {3'000'000'000'000, 1, 2'147'483'647},                 // stays a 32-bit time
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run::fittedFrameTimeMs(c.lengthMs, c.pictures), c.frameMs) << c.lengthMs << " / " << c.pictures;
  }
}

TEST(FitToMusic, LengthOfWavFiles) {
  const std::string dir = testing::scratchDir("fit_length");
  const struct {
    testing::PcmFormat format;
    std::int64_t frames;
    std::int64_t ms;
  } cases[] = {
      {{1, 22050, 8}, 33075, 1500},
      {{2, 44100, 16}, 44100 * 3, 3000},
      {{2, 48000, 16}, 480, 10},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string path = dir + "/tone" + std::to_string(n++) + ".wav";
    testing::writeWav(path, c.format, testing::pcmTone(c.format, c.frames));
    EXPECT_EQ(run::soundtrackLengthMs(path), c.ms) << path;
  }
  // A missing file and a text file must both throw RecordingError naming the path; ADD_FAILURE
  // marks a call that returned instead.
  for (const std::string& bad : {dir + "/missing.wav", testing::media("hound/SOURCE.md")}) {
    try {
      run::soundtrackLengthMs(bad);
      ADD_FAILURE() << bad;
    } catch (const run::RecordingError& e) {
      EXPECT_NE(std::string(e.what()).find(bad), std::string::npos) << e.what();
    }
  }
}

// Gives -1 when the file has no video stream, so the checks below fail on a value instead of
// reading through a null pointer.
double durationOf(const std::string& path) {
  const auto streams = testing::probeStreams(path);
  const auto* video = clitest::streamOf(streams, "video");
  return video == nullptr ? -1 : std::stod(video->at("duration"));
}

TEST(FitToMusic, RecorderEndsThePicturesWithTheMusic) {
  const std::string dir = testing::scratchDir("fit_record");
  const std::string wav = clitest::sineWav(dir + "/music.wav", 22050, 7.3);
  std::vector<std::string> args = {"-o", dir + "/fit.avi", "-W", "64", "-H", "48", "--fit-soundtrack", "-s", wav};
  for (const char* colour : {"red", "lime", "blue"}) {
    args.push_back(clitest::solidPicture(dir + "/" + colour + ".bmp", colour, 32, 24));
  }
  const auto run = record(args);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // 7300 ms over three pictures: 2433 ms each, within one frame of the music.
  EXPECT_NEAR(durationOf(dir + "/fit.avi"), 7.3, 2.433);
  // The tighter bound pins the video to three whole frame times, 3 x 2433 ms = 7.299 s, not to the
  // music's 7.3 s.
  EXPECT_NEAR(durationOf(dir + "/fit.avi"), 3 * 2.433, 0.002);
}

// Fitting without a soundtrack fails the run with exit code 1, while asking for both fitting and a
// frame time is a usage error, exit code 2, that must leave no output file behind.
TEST(FitToMusic, RecorderRefusals) {
  const std::string dir = testing::scratchDir("fit_refused");
  const std::string picture = clitest::solidPicture(dir + "/red.bmp", "red", 8, 8);
  const auto noSound = record({"-o", dir + "/a.avi", "--fit-soundtrack", picture});
  EXPECT_EQ(noSound.exitCode, 1);
  EXPECT_NE(noSound.err.find("needs a soundtrack"), std::string::npos) << noSound.err;
  const auto both = record({"-o", dir + "/a.avi", "--fit-soundtrack", "-t", "500", "-s", "x.wav", picture});
  EXPECT_EQ(both.exitCode, 2);
  EXPECT_FALSE(std::filesystem::exists(dir + "/a.avi"));
}

}  // namespace
}  // namespace moravel
