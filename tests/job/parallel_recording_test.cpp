// Pictures drawn ahead on several threads make the same video as pictures drawn in turn on
// one: the same bytes for every depth, both placements, compressors (threaded ones on large
// frames included), the scratch-file mode and a soundtrack; the same error and the same
// frames written when a picture in the middle fails; the same frames when the run stops.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/composer/avi_composer.h"
#include "job/run/recording_plan.h"
#include "job/run/recording_run.h"
#include "job/run/setting_positions.h"
#include "tests/engine/picture_test_support.h"
#include "tests/support/ffmpeg_oracle.h"
#include "tests/support/test_paths.h"
#include "tests/support/wav_fixture.h"

namespace moravel::run {
namespace {

using testing::media;

// Reads the whole file as bytes. A file that cannot be opened gives an empty string, so a run that
// left nothing still compares.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Photos with EXIF turns, a CMYK JPEG, bitmaps, an icon and metafiles (converted in the
// sandboxed child process, from the workers like the rest), in an order that mixes slow and
// quick ones.
std::vector<std::string> mixedPictures() {
  // Twelve pictures: the count of 12 frames, and "picture 6 of 13" once one is inserted at index
  // 5, rest on this list.
  const std::string photos = "exif-orientation-examples/";
  return {media(photos + "Landscape_3.jpg"),          media("libwmf/formula1.wmf"),
          media(photos + "Portrait_6.jpg"),           media("pillow/bmp-bmpsuite/g/pal8.bmp"),
          media("pillow/ico/hopper.ico"),             media(photos + "Landscape_8.jpg"),
          media("libemf2svg/emf/test-125.emf"),       media("pillow/jpeg/pil_sample_cmyk.jpg"),
          media("pillow/bmp-bmpsuite/g/rgb32.bmp"),   media("libwmf/sample.wmf"),
          media(photos + "Portrait_1.jpg"),           media(photos + "Landscape_5.jpg")};
}

// Stops the run once `after` pictures are in (never when negative).
class StopAfter : public RecordingObserver {
 public:
  // With after at 4, stopRequested turns true once the fourth pictureAdded has come, whenever the
  // run asks next.
  explicit StopAfter(int after) : after_(after) {}
  void pictureAdded(int done, int) override { added.push_back(done); }
  bool stopRequested() override { return after_ >= 0 && static_cast<int>(added.size()) >= after_; }
  std::vector<int> added;

 private:
  int after_;
};

struct Outcome {
  std::string bytes;    // the file the writer left
  std::string error;    // the run's error, if any
  std::vector<int> added;
  RunResult result;
};

// The plan is taken by value, so threads and target are set on a copy and both runs of a pair
// share everything else. A RecordingError is kept as text instead of ending the test, and the file
// is read even then, so partial videos are compared too; the writer's notes are dropped.
Outcome record(RecordingPlan plan, int threads, const std::string& target, int stopAfter = -1) {
  plan.job.threads = threads;
  plan.job.target = target;
  TAviComposer writer;
  std::vector<std::string> notes;
  configureWriter(writer, plan, notes);
  StopAfter observer(stopAfter);
  Outcome outcome;
  try {
    outcome.result = runRecording(writer, plan.job, observer);
  } catch (const RecordingError& e) {
    outcome.error = e.what();
  }
  outcome.added = observer.added;
  outcome.bytes = slurp(target);
  return outcome;
}

RecordingPlan planOf(std::vector<std::string> pictures, int width, int height, int bits, Framing framing) {
  RecordingPlan plan;
  plan.job.pictures = std::move(pictures);
  plan.job.width = width;
  plan.job.height = height;
  plan.job.frameTimeMs = 250;
  plan.job.framing = framing;
  // The result of pixelFormatWithBits is dereferenced, so bits must be a depth it knows.
  plan.pixelFormat = *pixelFormatWithBits(bits);
  return plan;
}

class ParallelRecording : public ::testing::Test {
 protected:
  void SetUp() override { testing::ensureGuiApplication(); }
  // Each case overwrites one.avi and many.avi in this one folder.
  const std::string dir_ = testing::scratchDir("parallel_recording");
};

TEST_F(ParallelRecording, SameBytesAsOneThread) {
  struct Case {
    int bits;
    Framing framing;
    const char* compressor;
    int width, height;
    bool soundtrack;
    bool onTheFly;
  };
  // The cases cover every depth with stretch and center, runs with a soundtrack and with the
  // scratch file, compressors coding large frames on threads of their own, and fit and fill.
  const Case cases[] = {
      {1, Framing::Stretch, "", 320, 240, false, true},      {1, Framing::Center, "", 320, 240, false, true},
      {4, Framing::Stretch, "", 320, 240, false, true},      {4, Framing::Center, "", 320, 240, false, true},
      {8, Framing::Stretch, "", 320, 240, false, true},      {8, Framing::Center, "", 320, 240, false, true},
      {24, Framing::Stretch, "", 320, 240, false, true},     {24, Framing::Center, "", 320, 240, false, true},
      {32, Framing::Stretch, "", 320, 240, false, true},     {32, Framing::Center, "", 320, 240, false, true},
      {24, Framing::Stretch, "MJPG", 320, 240, true, true},  {24, Framing::Center, "", 320, 240, true, false},
      // Large frames: the encoders code slices on several threads of their own.
      {32, Framing::Stretch, "H264", 1280, 720, true, true}, {8, Framing::Center, "FFV1", 1280, 720, false, true},
      {24, Framing::Fit, "", 320, 240, false, true},     {8, Framing::Fill, "", 320, 240, false, true},
  };
  // Two channels of 16-bit samples at 22050 Hz, written once for every case with a soundtrack; the
  // 12 pictures last 12 × 250 ms = 3 s.
  const testing::PcmFormat format{2, 22050, 16};
  const std::string tone = dir_ + "/tone.wav";
  testing::writeWav(tone, format, testing::pcmTone(format, 22050 * 3));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bits) + " bits, " + framingName(c.framing) + ", \"" +
                 c.compressor + "\" " + std::to_string(c.width) + (c.soundtrack ? ", soundtrack" : "") +
                 (c.onTheFly ? "" : ", scratch file"));
    RecordingPlan plan = planOf(mixedPictures(), c.width, c.height, c.bits, c.framing);
    plan.compressor = c.compressor;
    plan.quality = 9000;
    if (c.soundtrack) plan.job.soundtrack = tone;
    plan.job.onTheFly = c.onTheFly;
    // One thread draws in turn and four draw ahead. The bytes must match, and so must the order in
    // which pictureAdded reported.
    const Outcome one = record(plan, 1, dir_ + "/one.avi");
    const Outcome many = record(plan, 4, dir_ + "/many.avi");
    ASSERT_EQ(one.error, "");
    ASSERT_EQ(many.error, "");
    // Comparing with == inside EXPECT_TRUE keeps gtest from printing two whole videos when they
    // differ.
    EXPECT_TRUE(one.bytes == many.bytes) << "the videos differ";
    EXPECT_EQ(many.added, one.added);
    const auto streams = testing::probeStreams(dir_ + "/many.avi");
    // The first stream is the video, and a soundtrack adds a second; one frame per picture gives
    // 12.
    ASSERT_EQ(streams.size(), c.soundtrack ? 2u : 1u);
    EXPECT_EQ(streams[0].at("nb_read_frames"), "12");
  }
}

TEST_F(ParallelRecording, FailingPictureInTheMiddleEndsTheRunAsOnOneThread) {
  // One file is no picture at all. The other holds only the first 300 bytes of a JPEG, so it
  // starts as a JPEG does but ends early.
  std::ofstream(dir_ + "/junk.jpg") << "not a picture";
  std::ofstream(dir_ + "/header-only.jpg", std::ios::binary)
      << slurp(media("exif-orientation-examples/Landscape_1.jpg")).substr(0, 300);
  for (const char* broken : {"/junk.jpg", "/header-only.jpg"}) {
    SCOPED_TRACE(broken);
    std::vector<std::string> pictures = mixedPictures();
    pictures.insert(pictures.begin() + 5, dir_ + broken);
    const RecordingPlan plan = planOf(pictures, 320, 240, 24, Framing::Stretch);
    const Outcome one = record(plan, 1, dir_ + "/one.avi");
    const Outcome many = record(plan, 4, dir_ + "/many.avi");
    EXPECT_NE(one.error.find("Picture 6 of 13: Cannot load picture \"" + dir_ + broken + "\""),
              std::string::npos) << one.error;
    EXPECT_EQ(many.error, one.error);
    // Pictures the workers drew past the broken one must not reach the writer: only five are added
    // and five frames are written.
    EXPECT_EQ(many.added, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(one.bytes == many.bytes) << "the videos differ";
    const auto streams = testing::probeStreams(dir_ + "/many.avi");
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0].at("nb_read_frames"), "5");
  }
}

// A stop is asked after the fourth picture, in both modes. The run ends stopped with no error, and
// the frames already handed over stay in the file.
TEST_F(ParallelRecording, StopKeepsTheFramesHandedToTheWriter) {
  for (const bool onTheFly : {true, false}) {
    SCOPED_TRACE(onTheFly ? "on the fly" : "scratch file");
    RecordingPlan plan = planOf(mixedPictures(), 320, 240, 24, Framing::Stretch);
    plan.job.onTheFly = onTheFly;
    const Outcome one = record(plan, 1, dir_ + "/one.avi", 4);
    const Outcome many = record(plan, 4, dir_ + "/many.avi", 4);
    ASSERT_EQ(many.error, "");
    EXPECT_TRUE(many.result.stopped);
    EXPECT_EQ(many.result.framesAdded, 4);
    EXPECT_TRUE(one.bytes == many.bytes) << "the videos differ";
    // Decoding shows the four frames really are in the video, at the planned 320 by 240.
    const auto frames = testing::decodeVideoFrames(dir_ + "/many.avi", "rgb24", 320, 240);
    EXPECT_EQ(frames.size(), 4u);
  }
}

}  // namespace
}  // namespace moravel::run
