// The writer's video path, judged by ffprobe/ffmpeg (and GStreamer for every depth): frames go
// in as device-independent bitmaps and must come out of the file as the same pictures, in
// order, at the frame rate.
#include <gtest/gtest.h>

#include <QDir>

#include <filesystem>
#include <fstream>

#include "engine/composer/avi_composer.h"
#include "engine/composer/key_frame_interval.h"
#include "tests/support/ffmpeg_oracle.h"
#include "tests/support/frame_fixture.h"
#include "tests/support/gstreamer_oracle.h"
#include "tests/support/test_paths.h"
#include "tests/support/wav_fixture.h"

namespace moravel {
namespace {

namespace fs = std::filesystem;
using testing::patternFrame;
using testing::probeStreams;

// Each test gets its own scratch directory, named after the test, and a writer whose output and
// scratch file both sit in that directory, so no two tests share files.
class ComposerVideo : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testing::scratchDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    writer.filename = dir + "/out.avi";
    writer.ScratchFileName = dir + "/Moravelout.avi";
  }
  std::string dir;
  // Going by StartsWithItsDefaults, the constructor keeps a tenth of each argument in Width and
  // Height, so this writer starts at 192 by 108; most tests set their own size.
  TAviComposer writer{1920, 1080};
};

// Every decoded frame equals the frame written.
void expectFrames(const std::string& path, int frames, int width, int height, int bits) {
  // ffmpeg decodes every frame into packed rgb24 at the given size, and the written pattern is
  // converted to the same layout, so frames of any depth compare byte for byte.
  const auto decoded = testing::decodeVideoFrames(path, "rgb24", width, height);
  // An ASSERT rather than an EXPECT, so the loop below never indexes past the decoded frames.
  ASSERT_EQ(decoded.size(), static_cast<std::size_t>(frames));
  for (int i = 0; i < frames; ++i) {
    EXPECT_EQ(decoded[static_cast<std::size_t>(i)], testing::toRgb24(patternFrame(width, height, bits, i)))
        << "frame " << i;
  }
}

TEST_F(ComposerVideo, StartsWithItsDefaults) {
  const TAviComposer fresh(1366, 768);
  // 1366 by 768 becomes 136 by 76: integer division by ten drops the remainder.
  EXPECT_EQ(fresh.Width, 136);
  EXPECT_EQ(fresh.Height, 76);
  EXPECT_EQ(fresh.FrameTime, 1000);
  EXPECT_TRUE(fresh.Stretch);
  EXPECT_TRUE(fresh.OnTheFlyMode);
  EXPECT_TRUE(fresh.filename.empty());
  EXPECT_TRUE(fresh.wavFileName().empty());
  EXPECT_TRUE(fresh.compressorCode().empty());
  EXPECT_EQ(fresh.pixelFormat(), TPixelFormat::pf24bit);
  EXPECT_EQ(fresh.quality(), 5000);
  EXPECT_TRUE(fresh.soundClips().empty());
  EXPECT_FALSE(fresh.initialized() || fresh.finalized() || fresh.aborted());
  // Without a scratch name of its own, the writer puts the scratch file in Qt's temporary
  // directory.
  EXPECT_EQ(fresh.ScratchFileName, QDir::tempPath().toStdString() + "/~AWTemp.avi");
}

// Only 1, 4, 8, 24 and 32 bits are taken; 15, 16, device and custom formats are refused.
TEST_F(ComposerVideo, AcceptsOnlyTheFiveDepths) {
  for (const TPixelFormat f : {TPixelFormat::pf1bit, TPixelFormat::pf4bit, TPixelFormat::pf8bit,
                               TPixelFormat::pf32bit, TPixelFormat::pf24bit}) {
    writer.setPixelFormat(f);
    EXPECT_EQ(writer.pixelFormat(), f);
  }
  // A known format is set first so that the last check in the loop can show that a refused format
  // leaves the previous one in place.
  writer.setPixelFormat(TPixelFormat::pf8bit);
  for (const TPixelFormat f : {TPixelFormat::pf16bit, TPixelFormat::pf15bit, TPixelFormat::pfDevice,
                               TPixelFormat::pfCustom}) {
    try {
      writer.setPixelFormat(f);
      // This line runs only if setPixelFormat returned instead of throwing.
      ADD_FAILURE() << "accepted " << static_cast<int>(f);
    } catch (const EngineError& e) {
      EXPECT_STREQ(e.what(), "Pixelformat not supported");
    }
    EXPECT_EQ(writer.pixelFormat(), TPixelFormat::pf8bit);
  }
}

TEST_F(ComposerVideo, EveryDepthDecodesToTheFramesWritten) {
  struct Case {
    int bits;
    int frameTime;
    const char* rate;  // as ffprobe reduces 1000 / frameTime
    bool gstreamerDecodes;  // GStreamer has no decoder for 1- and 4-bit uncompressed frames
  };
  // An odd width makes every depth pad its rows.
  const Case cases[] = {{1, 1000, "1/1", false}, {4, 100, "10/1", false}, {8, 40, "25/1", true},
                        {24, 250, "4/1", true}, {32, 40, "25/1", true}};
  // Each case reuses the same writer and changes only its rate, size and file name between jobs.
  const int width = 37, height = 23, frames = 4;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.bits << " bits");
    writer.FrameTime = c.frameTime;
    writer.Width = width;
    writer.Height = height;
    writer.filename = dir + "/depth" + std::to_string(c.bits) + ".avi";
    testing::recordPatternJob(writer, frames, width, height, c.bits);

    // The stream's rate is dwRate / dwScale = 1000 / frameTime frames per second, so 40 ms gives
    // 1000/40, which ffprobe reduces to 25/1.
    EXPECT_EQ(writer.videoStreamInfo().dwScale, static_cast<std::uint32_t>(c.frameTime));
    EXPECT_EQ(writer.videoStreamInfo().dwRate, 1000u);
    EXPECT_EQ(writer.videoStreamInfo().rcRight, width);
    EXPECT_EQ(writer.videoStreamInfo().rcBottom, height);
    // A 40-byte header, followed by a 4-byte palette entry per colour at 8 bits or fewer: 1 bit
    // gives 40 + 8 = 48, 8 bits gives 40 + 1024 = 1064, and 24 or 32 bits add nothing.
    EXPECT_EQ(writer.frameFormat().size(), 40u + (c.bits <= 8 ? 4u << c.bits : 0u));

    const auto streams = probeStreams(writer.filename);
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0].at("codec_type"), "video");
    EXPECT_EQ(streams[0].at("width"), std::to_string(width));
    EXPECT_EQ(streams[0].at("height"), std::to_string(height));
    EXPECT_EQ(streams[0].at("r_frame_rate"), c.rate);
    // nb_read_frames counts the frames ffprobe actually read, not the count the file's header
    // claims.
    EXPECT_EQ(streams[0].at("nb_read_frames"), std::to_string(frames));
    expectFrames(writer.filename, frames, width, height, c.bits);

    const testing::GstVideo gst = testing::gstreamerDecodeVideo(writer.filename);
    if (!c.gstreamerDecodes) {
      // This fails as soon as GStreamer gains these decoders, and the case's gstreamerDecodes flag
      // must then be turned on; continue skips the pixel checks it could not run.
      EXPECT_TRUE(gst.missingDecoder) << "GStreamer now decodes these: " << gst.log;
      continue;
    }
    ASSERT_TRUE(gst.clean) << gst.log;
    EXPECT_EQ(gst.width, width);
    EXPECT_EQ(gst.height, height);
    EXPECT_EQ(gst.frameRate, c.rate);
    ASSERT_EQ(gst.frames.size(), static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) {
      // GStreamer hands back BGRA, so both sides are brought to rgb24 before comparing.
      EXPECT_EQ(testing::bgraToRgb24(gst.frames[static_cast<std::size_t>(i)]),
                testing::toRgb24(patternFrame(width, height, c.bits, i)))
          << "frame " << i;
    }
  }
}

TEST_F(ComposerVideo, ReportsProgressAfterEveryTwentiethFrame) {
  for (const int frames : {19, 40}) {
    std::vector<std::int32_t> counts;
    // The count passed in is the number of frames written so far in this job; the abort flag is
    // left alone here.
    writer.OnProgress = [&](TAviComposer& sender, std::int32_t count, bool&) {
      EXPECT_EQ(&sender, &writer);
      counts.push_back(count);
    };
    writer.Width = 8;
    writer.Height = 8;
    testing::recordPatternJob(writer, frames, 8, 8, 24);
    // 19 frames never reach a twentieth, so no report comes; 40 frames give one at 20 and one at
    // 40, which shows that the count restarts with each job.
    const std::vector<std::int32_t> expected =
        frames == 19 ? std::vector<std::int32_t>{} : std::vector<std::int32_t>{20, 40};
    EXPECT_EQ(counts, expected);
  }
}

TEST_F(ComposerVideo, AbortKeepsTheFramesSoFarAndDropsTheSoundtrack) {
  const testing::PcmFormat pcm;
  testing::writeWav(dir + "/sound.wav", pcm, testing::pcmTone(pcm, 44100));
  writer.setWavFileName(dir + "/sound.wav");
  // The abort flag goes up at the report for the fortieth frame, so the writer stops there.
  writer.OnProgress = [](TAviComposer&, std::int32_t count, bool& abort) { abort = count == 40; };
  writer.BeginVideo();
  for (int i = 0; i < 100; ++i) {
    if (writer.aborted()) continue;  // what the picture step does once aborted
    writer.AddBitmapFrame(patternFrame(16, 16, 24, i), true);
  }
  writer.EndVideo();
  // A write after an abort does not throw; it closes the file with the frames written before the
  // abort.
  EXPECT_NO_THROW(writer.WriteOutput());
  EXPECT_EQ(writer.framesWritten(), 40);
  EXPECT_TRUE(writer.finalized());
  // The aborted job drops its sound clip, so the file holds only the video stream checked below.
  EXPECT_TRUE(writer.soundClips().empty());

  const auto streams = probeStreams(writer.filename);
  ASSERT_EQ(streams.size(), 1u);
  EXPECT_EQ(streams[0].at("nb_read_frames"), "40");

  // The next job starts afresh.
  writer.OnProgress = nullptr;
  // Without clearing the WAV name and the callback, the next job would pick the sound up again and
  // abort at 40 once more.
  writer.setWavFileName("");
  testing::recordPatternJob(writer, 3, 16, 16, 24);
  // BeginVideo clears the aborted state left by the previous job.
  EXPECT_FALSE(writer.aborted());
  EXPECT_EQ(probeStreams(writer.filename).at(0).at("nb_read_frames"), "3");
}

TEST_F(ComposerVideo, WriteOutputNeedsAFinishedVideo) {
  writer.Width = writer.Height = 16;
  // Twice after one EndVideo: the second call is refused.
  testing::recordPatternJob(writer, 2, 16, 16, 24);
  // A completed write leaves finalized() false, so the WriteOutput below must be refused.
  EXPECT_FALSE(writer.finalized());
  try {
    writer.WriteOutput();
    ADD_FAILURE() << "second WriteOutput accepted";
  } catch (const EngineError& e) {
    EXPECT_STREQ(e.what(), "Video must be finalized");
  }
  // Without EndVideo: refused, and the file is closed with the frames written so far.
  writer.BeginVideo();
  for (int i = 0; i < 5; ++i) writer.AddBitmapFrame(patternFrame(16, 16, 24, i), true);
  // The refusal still closes the file, which stays readable with the five frames added.
  EXPECT_THROW(writer.WriteOutput(), EngineError);
  const auto streams = probeStreams(writer.filename);
  ASSERT_EQ(streams.size(), 1u);
  EXPECT_EQ(streams[0].at("nb_read_frames"), "5");
}

TEST_F(ComposerVideo, ScratchFileModeSavesTheSameVideo) {
  const int width = 33, height = 17, frames = 45;
  writer.Width = width;
  writer.Height = height;
  writer.FrameTime = 40;
  testing::recordPatternJob(writer, frames, width, height, 8);
  const std::string direct = dir + "/direct.avi";
  // The first file is moved aside so that the scratch-file job below can write to the same target
  // name.
  fs::rename(writer.filename, direct);

  std::vector<std::int32_t> counts;
  writer.OnProgress = [&](TAviComposer&, std::int32_t count, bool&) { counts.push_back(count); };
  // With OnTheFlyMode off, frames first go to ScratchFileName and are copied to filename only by
  // WriteOutput.
  writer.OnTheFlyMode = false;
  writer.BeginVideo();
  for (int i = 0; i < frames; ++i) writer.AddBitmapFrame(patternFrame(width, height, 8, i), true);
  EXPECT_TRUE(fs::exists(writer.ScratchFileName));
  writer.EndVideo();
  writer.WriteOutput();
  // A successful save removes the scratch file it made.
  EXPECT_FALSE(fs::exists(writer.ScratchFileName));

  // 20 and 40 while adding, then the save climbs from 0 to all frames again.
  ASSERT_GE(counts.size(), 3u);
  EXPECT_EQ(counts[0], 20);
  EXPECT_EQ(counts[1], 40);
  // From the third report on, the save step's counts never go down.
  EXPECT_TRUE(std::is_sorted(counts.begin() + 2, counts.end()));
  EXPECT_EQ(counts.back(), frames);

  const auto streams = probeStreams(writer.filename);
  ASSERT_EQ(streams.size(), 1u);
  EXPECT_EQ(streams[0].at("r_frame_rate"), "25/1");
  expectFrames(writer.filename, frames, width, height, 8);
  // Both modes must give the same pictures, not merely pictures of the right size.
  EXPECT_EQ(testing::decodeVideoFrames(writer.filename, "rgb24", width, height),
            testing::decodeVideoFrames(direct, "rgb24", width, height));
}


TEST_F(ComposerVideo, AbortDuringTheSaveIsNoError) {
  writer.OnTheFlyMode = false;
  writer.Width = writer.Height = 16;
  // The save step reports 0 before it copies any frame, so this aborts the save at once, while
  // frames are still being added it never fires.
  writer.OnProgress = [](TAviComposer&, std::int32_t count, bool& abort) { abort = count == 0; };
  writer.BeginVideo();
  for (int i = 0; i < 5; ++i) writer.AddBitmapFrame(patternFrame(16, 16, 24, i), true);
  writer.EndVideo();
  // Aborting during the save counts as a finished job, not a failure: nothing is thrown and
  // aborted() stays true.
  EXPECT_NO_THROW(writer.WriteOutput());
  EXPECT_TRUE(writer.aborted());
}

TEST_F(ComposerVideo, DeletesOnlyAScratchFileItMade) {
  // On the fly no scratch file is made, so a file of that name belongs to someone else.
  { std::ofstream(writer.ScratchFileName) << "the user's own file"; }
  writer.Width = writer.Height = 16;
  testing::recordPatternJob(writer, 1, 16, 16, 24);
  // The on-the-fly job left the user's file untouched.
  EXPECT_TRUE(fs::exists(writer.ScratchFileName));

  // The scratch file of an aborted save-step job goes with the next job, whatever that
  // one's scratch name, or with the writer.
  fs::remove(writer.ScratchFileName);
  {
    // An inner scope, so that other's destructor runs at the closing brace and its clean-up can be
    // checked after it.
    TAviComposer other(1920, 1080);
    other.OnTheFlyMode = false;
    other.filename = dir + "/other.avi";
    other.Width = other.Height = 16;
    const auto abortedJob = [&](const std::string& scratch) {
      other.ScratchFileName = scratch;
      // Every report raises the flag, so the first one, after the twentieth frame, aborts the job
      // and leaves its scratch file behind.
      other.OnProgress = [](TAviComposer&, std::int32_t, bool& abort) { abort = true; };
      testing::recordPatternJob(other, 20, 16, 16, 24);
      EXPECT_TRUE(other.aborted());
      EXPECT_TRUE(fs::exists(scratch));
    };
    abortedJob(dir + "/scratch.avi");
    abortedJob(dir + "/scratch2.avi");
    // Starting the second job removed the first job's scratch file, even though it had a different
    // name.
    EXPECT_FALSE(fs::exists(dir + "/scratch.avi"));
  }
  // Destroying the writer removed the scratch file of its last aborted job.
  EXPECT_FALSE(fs::exists(dir + "/scratch2.avi"));
}

TEST_F(ComposerVideo, BeginVideoReleasesAFailedJob) {
  writer.Width = writer.Height = 16;
  writer.BeginVideo();
  writer.AddBitmapFrame(patternFrame(16, 16, 24, 0), true);
  // The job failed here and was never written out; the next one uses the same target.
  testing::recordPatternJob(writer, 3, 16, 16, 24);
  const auto streams = probeStreams(writer.filename);
  ASSERT_EQ(streams.size(), 1u);
  EXPECT_EQ(streams[0].at("nb_read_frames"), "3");
}

TEST_F(ComposerVideo, CompressesWithTheChosenCompressorInBothModes) {
  const int width = 32, height = 24, frames = 5;
  for (const bool onTheFly : {true, false}) {
    SCOPED_TRACE(onTheFly ? "on the fly" : "through the scratch file");
    writer.OnTheFlyMode = onTheFly;
    writer.Width = width;
    writer.Height = height;
    // 1000 / 400 = 2.5, which rounds half to even to 2: the key-frame interval checked below.
    writer.FrameTime = 400;
    writer.SelectCompressor("FFV1");
    writer.SetQualityLevel(9000);
    testing::recordPatternJob(writer, frames, width, height, 24);

    const avi::FOURCC ffv1 = avi::makeFourCC('F', 'F', 'V', '1');
    EXPECT_EQ(writer.videoStreamInfo().fccHandler, ffv1);
    EXPECT_EQ(writer.videoStreamInfo().dwQuality, 9000u);
    const avi::AVICOMPRESSOPTIONS& o = writer.compressOptions();
    EXPECT_EQ(o.fccType, avi::streamtypeVIDEO);
    EXPECT_EQ(o.fccHandler, ffv1);
    EXPECT_EQ(o.dwKeyFrameEvery, 2u);
    EXPECT_EQ(o.dwQuality, 9000u);
    EXPECT_EQ(o.dwFlags, avi::AVICOMPRESSF_KEYFRAMES | avi::AVICOMPRESSF_VALID);
    // The options point into the writer's own frame-format buffer, not a copy; at 24 bits it is
    // the 40-byte header alone.
    EXPECT_EQ(o.lpFormat, writer.frameFormat().data());
    EXPECT_EQ(o.cbFormat, 40u);
    EXPECT_EQ(o.lpParms, nullptr);

    const auto streams = probeStreams(writer.filename);
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0].at("codec_name"), "ffv1");
    expectFrames(writer.filename, frames, width, height, 24);
  }
}

// keyFrameEvery is 1000 / frameTime rounded half to even: 40 gives 25, 400 gives 2.5 → 2, 222
// gives about 4.5045 → 5, 667 gives about 1.499 → 1, 2000 gives 0.5 → 0, and 2500 or 3000 give
// less than a half → 0.
TEST_F(ComposerVideo, KeyFrameIntervalIsOneSecondRoundedHalfToEven) {
  const std::pair<std::int32_t, std::uint32_t> cases[] = {
      {1000, 1}, {100, 10}, {400, 2}, {2000, 0}, {3000, 0}, {40, 25}, {1, 1000}, {667, 1}, {2500, 0}, {222, 5}};
  for (const auto& [frameTime, every] : cases) EXPECT_EQ(keyFrameEvery(frameTime), every) << frameTime;
}

}  // namespace
}  // namespace moravel
