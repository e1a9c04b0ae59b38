// The recorder with compressors and the scratch file's save step, judged by ffmpeg.
#include <gtest/gtest.h>

#include <sstream>

#include "job/project/project_file.h"
#include "tests/cli/recorder_helpers.h"
#include "tests/support/test_paths.h"

namespace moravel {
namespace {

using namespace clitest;

// Passes only --scratch to the shared colour-video-with-sound check, so the recording goes through
// the scratch file and its save step instead of straight to the output.
TEST(RecorderSaveStep, RecordsThroughTheScratchFile) {
  expectColourVideoWithSound(testing::scratchDir("cli_scratch"), {"--scratch"});
}

TEST(RecorderSaveStep, ResolvesAProjectsCompressorPositionAgainstTheList) {
  const std::string dir = testing::scratchDir("cli_codec_position");
  const std::vector<std::string> entries = compressorList("64", "48", "24");
  // Position 1 needs a second list entry, so the test is skipped when only one compressor takes
  // this size and depth.
  if (entries.size() < 2) GTEST_SKIP() << "no compressor takes 64x48 at 24 bits here";

  project::ProjectFile job;
  job.pictures = {solidPicture(dir + "/red.bmp", "red", 64, 48)};
  job.width = 64;
  job.height = 48;
  job.pixel = 3;
  // The codec is a position in the list built for 64 x 48 at 24 bits, not a code; position 1 is
  // entries[1].
  job.codec = 1;
  project::saveProjectFile(dir + "/first.mrv", job);
  // Both recording paths, on the fly and through the scratch file, must resolve the same position
  // to the same compressor.
  for (const bool scratch : {false, true}) {
    SCOPED_TRACE(scratch ? "scratch file" : "on the fly");
    const std::string out = dir + (scratch ? "/scratch.avi" : "/direct.avi");
    std::vector<std::string> args = {"-o", out, "--project", dir + "/first.mrv"};
    if (scratch) args.push_back("--scratch");
    const ProcessResult r = record(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto streams = testing::probeStreams(out);
    ASSERT_EQ(streams.size(), 1u);
    // The first four characters of the chosen list entry must match the stream tag ffprobe
    // reports.
    EXPECT_EQ(streams[0].at("codec_tag_string"), entries[1].substr(0, 4));
    EXPECT_EQ(testing::decodeVideoFrames(out, "rgb24", 64, 48).size(), 1u);
  }
}

}  // namespace
}  // namespace moravel
