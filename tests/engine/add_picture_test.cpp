// AddPicture end to end: pictures become key frames of the file, which ffmpeg decodes back
// to the frames we rendered, at every depth; and the job rules around it.
#include <gtest/gtest.h>

#include "engine/composer/avi_composer.h"
#include "engine/render/picture_frame.h"
#include "tests/engine/picture_test_support.h"
#include "tests/support/ffmpeg_oracle.h"
#include "tests/support/frame_fixture.h"
#include "tests/support/test_paths.h"

namespace moravel {
namespace {

using testing::media;

// Fixture for each test: a scratch folder named after the running test, holding the output and the
// scratch file of one composer. The composer is built at 1920x1080, but every test sets Width and
// Height itself before BeginVideo.
class AddPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    // Runs before any test loads or renders a picture.
    testing::ensureGuiApplication();
    dir = testing::scratchDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    writer.filename = dir + "/out.avi";
    writer.ScratchFileName = dir + "/scratch.avi";
  }
  // Ends the video and then writes the output, in that order. AfterEndVideoItRefuses calls the two
  // steps apart so that it can try AddPicture between them.
  void finish() {
    writer.EndVideo();
    writer.WriteOutput();
  }
  std::string dir;
  TAviComposer writer{1920, 1080};
};

TEST_F(AddPicture, FramesDecodeBackToWhatWasRenderedAtEveryDepth) {
  const auto photo = Picture::load(media("exif-orientation-examples/Portrait_6.jpg"));
  const auto icon = Picture::load(media("pillow/ico/python.ico"));
  const auto drawing = Picture::load(media("pillow/metafile/drawing.emf"));
  const Picture* pictures[] = {photo.get(), icon.get(), drawing.get()};
  // The same composer is reused for all five depths. Each pass runs BeginVideo through finish on
  // the same file name and decodes right after finishing, so only that pass's frames are compared.
  for (const auto format : {TPixelFormat::pf1bit, TPixelFormat::pf4bit, TPixelFormat::pf8bit,
                            TPixelFormat::pf24bit, TPixelFormat::pf32bit}) {
    writer.Width = 160;
    writer.Height = 120;
    writer.setPixelFormat(format);
    writer.BeginVideo();
    std::vector<std::vector<std::uint8_t>> expected;
    // Two stretch modes times three pictures give six frames per depth, all at 160x120.
    for (const bool stretch : {true, false}) {
      writer.Stretch = stretch;
      for (const Picture* p : pictures) {
        writer.AddPicture(*p);
        // The expected frame comes from the same renderer with the same size, stretch and depth,
        // turned into rgb24. That lets the decoded frames be compared byte for byte instead of
        // with a tolerance.
        expected.push_back(testing::toRgb24(renderPictureFrame(*p, 160, 120, stretch, format)));
      }
    }
    finish();
    const auto decoded = testing::decodeVideoFrames(writer.filename, "rgb24", 160, 120);
    ASSERT_EQ(decoded.size(), expected.size()) << bitsPerPixel(format) << " bits";
    for (std::size_t i = 0; i < decoded.size(); ++i) {
      EXPECT_EQ(decoded[i], expected[i]) << bitsPerPixel(format) << " bits, frame " << i;
    }
  }
}

TEST_F(AddPicture, APhotoFillsTheFrameUpright) {
  // Upright portrait photo stretched over a landscape frame: sky at the top, rock at the bottom.
  const auto photo = Picture::load(media("exif-orientation-examples/Portrait_8.jpg"));
  writer.Width = 80;
  writer.Height = 60;
  writer.BeginVideo();
  writer.AddPicture(*photo);
  finish();
  const auto decoded = testing::decodeVideoFrames(writer.filename, "rgb24", 80, 60);
  ASSERT_EQ(decoded.size(), 1u);
  const QImage frame(decoded[0].data(), 80, 60, 80 * 3, QImage::Format_RGB888);
  // The reference is a different JPEG file, so the check allows a mean difference below 6 rather
  // than exact bytes.
  const QImage upright = renderPicture(*Picture::load(media("exif-orientation-examples/Portrait_1.jpg")), 80, 60, true);
  EXPECT_LT(testing::meanDifference(frame, upright), 6.0);
}

TEST_F(AddPicture, OutsideAJobItRefusesAndAfterAbortItDoesNothing) {
  const auto picture = testing::bitmapPicture(testing::quadrants(10, 10));
  try {
    writer.AddPicture(*picture);
    ADD_FAILURE() << "accepted before BeginVideo";
  } catch (const EngineError& e) {
    EXPECT_STREQ(e.what(), "Video must be initialized.");
  }
  writer.Width = 32;
  writer.Height = 24;
  // The handler asks to abort on every call. The 25 AddPicture calls below must still return
  // without throwing after the abort, adding nothing past the 20 frames counted.
  writer.OnProgress = [](TAviComposer&, std::int32_t, bool& abort) { abort = true; };
  writer.BeginVideo();
  for (int i = 0; i < 25; ++i) writer.AddPicture(*picture);
  EXPECT_TRUE(writer.aborted());
  EXPECT_EQ(writer.framesWritten(), 20);  // the handler stopped the job at the 20th frame
}

TEST_F(AddPicture, AfterEndVideoItRefuses) {
  const auto picture = testing::bitmapPicture(testing::quadrants(10, 10));
  writer.Width = 32;
  writer.Height = 24;
  writer.BeginVideo();
  writer.AddPicture(*picture);
  writer.EndVideo();
  try {
    writer.AddPicture(*picture);
    ADD_FAILURE() << "accepted after EndVideo";
  } catch (const EngineError& e) {
    EXPECT_STREQ(e.what(), "Video must be initialized.");
  }
  writer.WriteOutput();
  // The frame added before EndVideo is the only one in the file; the refused call added none.
  EXPECT_EQ(testing::decodeVideoFrames(writer.filename, "rgb24", 32, 24).size(), 1u);
}

TEST_F(AddPicture, AFailureLeavesTheFrameUncounted) {
  const auto picture = testing::bitmapPicture(testing::quadrants(10, 10));
  writer.Width = 32;
  writer.Height = 24;
  writer.BeginVideo();
  writer.AddPicture(*picture);
  // The throwing calls below must leave the count at the one frame already written. Restoring
  // Width to 32 lets the next call succeed, for two frames in all.
  writer.Width = 0;  // no frame can be drawn
  EXPECT_THROW(writer.AddPicture(*picture), EngineError);
  writer.Width = 64;  // a frame of another size than the video
  EXPECT_THROW(writer.AddPicture(*picture), EngineError);
  EXPECT_EQ(writer.framesWritten(), 1);
  writer.Width = 32;
  writer.AddPicture(*picture);
  finish();
  EXPECT_EQ(testing::decodeVideoFrames(writer.filename, "rgb24", 32, 24).size(), 2u);
}

}  // namespace
}  // namespace moravel
