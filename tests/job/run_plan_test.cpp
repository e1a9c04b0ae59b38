#include "job/run/recording_plan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "job/run/partial_target.h"
#include "job/run/recording_run.h"
#include "job/run/setting_positions.h"
#include "tests/support/test_paths.h"

namespace moravel::run {
namespace {

TEST(RecordingPlan, TakesWhatAProjectSetsAndKeepsTheRest) {
  project::ProjectFile p;
  p.pictures = {"/abs/a.jpg", "pics/b.bmp", "../c.jpg"};
  p.width = 320;
  p.time = "$64";  // read as a whole number, like the other numbers
  p.pixel = 7;     // not a position of the list: the depth stays
  p.level = 4;
  p.codec = 2;
  p.musicPath = "tune.wav";
  RecordingPlan plan;
  plan.compressor = "MJPG";
  applyProject(plan, p, "/jobs/trip/job.mrv");
  EXPECT_EQ(plan.job.pictures, (std::vector<std::string>{"/abs/a.jpg", "/jobs/trip/pics/b.bmp", "/jobs/c.jpg"}));
  EXPECT_EQ(plan.job.width, 320);
  EXPECT_EQ(plan.job.height, 600);
  EXPECT_EQ(plan.job.frameTimeMs, 100);
  EXPECT_EQ(plan.pixelFormat, TPixelFormat::pf24bit);
  EXPECT_EQ(plan.quality, 4000);
  EXPECT_EQ(plan.compressor, "");
  EXPECT_EQ(plan.compressorPosition, 2);
  EXPECT_EQ(plan.job.soundtrack, "/jobs/trip/tune.wav");

  p.pixel = 0;
  p.level = -1;  // no quality chosen: the best
  p.time = "";
  p.musicPath = "";
  applyProject(plan, p, "job.mrv");
  EXPECT_EQ(plan.pixelFormat, TPixelFormat::pf1bit);
  EXPECT_EQ(plan.quality, 10000);
  EXPECT_EQ(plan.job.frameTimeMs, 100);
  EXPECT_EQ(plan.job.soundtrack, "");

  p.time = "1.5";
  try {
    applyProject(plan, p, "/jobs/x.mrv");
    FAIL() << "accepted a fractional frame time";
  } catch (const RecordingError& e) {
    EXPECT_STREQ(e.what(), "Project \"/jobs/x.mrv\": the frame time \"1.5\" is not a whole number of milliseconds");
  }
}

TEST(RecordingPlan, PositionsMeanWhatTheSettingsPageShows) {
  const std::pair<int, TPixelFormat> depths[] = {{0, TPixelFormat::pf1bit}, {1, TPixelFormat::pf4bit},
                                                 {2, TPixelFormat::pf8bit}, {3, TPixelFormat::pf24bit},
                                                 {4, TPixelFormat::pf32bit}};
  for (const auto& [position, format] : depths) {
    EXPECT_EQ(pixelFormatAt(position), format);
    EXPECT_EQ(pixelFormatWithBits(bitsPerPixel(format)), format);
  }
  EXPECT_EQ(pixelFormatAt(-1), std::nullopt);
  EXPECT_EQ(pixelFormatAt(5), std::nullopt);
  EXPECT_EQ(pixelFormatWithBits(16), std::nullopt);
  const int qualities[] = {10000, 9000, 8000, 6000, 4000};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(qualityAt(i), qualities[i]);
  EXPECT_EQ(qualityAt(-1), 10000);
  EXPECT_EQ(qualityAt(5), 10000);
}

TEST(RecordingPlan, ChecksBounds) {
  RecordingPlan plan;
  EXPECT_THROW(checkPlan(plan), RecordingError);  // no pictures
  EXPECT_NO_THROW(checkPlan(plan, false));
  plan.job.pictures = {"/a.jpg"};
  EXPECT_NO_THROW(checkPlan(plan));
  for (auto spoil : std::vector<std::function<void(RecordingPlan&)>>{
           [](RecordingPlan& p) { p.job.width = 0; },        [](RecordingPlan& p) { p.job.height = 8193; },
           [](RecordingPlan& p) { p.job.frameTimeMs = 0; },  [](RecordingPlan& p) { p.quality = -1; },
           [](RecordingPlan& p) { p.pixelFormat = TPixelFormat::pf16bit; }}) {
    RecordingPlan bad = plan;
    spoil(bad);
    EXPECT_THROW(checkPlan(bad), RecordingError);
  }
}

TEST(RecordingPlan, ScratchAndPartialFilesLieBesideTheTarget) {
  EXPECT_EQ(scratchNameFor("/out/clip.avi"), "/out/Moravelclip.avi");
  EXPECT_EQ(scratchNameFor("clip.avi"), "Moravelclip.avi");

  const std::string dir = testing::scratchDir("run_partial");
  const std::string target = dir + "/clip.avi";
  {
    PartialTarget partial(target);
    EXPECT_EQ(std::filesystem::path(partial.path()).parent_path(), dir);
    EXPECT_EQ(partial.disguise("Cannot write \"" + partial.path() + "\": full"), "Cannot write \"" + target + "\": full");
    std::ofstream(partial.path()) << "abandoned";
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  {
    PartialTarget partial(target);
    std::ofstream(partial.path()) << "done";
    partial.commit();
  }
  std::ifstream in(target);
  std::string content;
  in >> content;
  EXPECT_EQ(content, "done");
}

}  // namespace
}  // namespace moravel::run
