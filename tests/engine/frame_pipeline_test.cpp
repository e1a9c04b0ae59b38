// The picture pipeline on its own: pictures come out in list order whatever the workers do,
// each with its frame or with the stage that failed, and the number of workers stays within
// the pictures and the memory that frames of that size need.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/engine_error.h"
#include "engine/render/frame_pipeline.h"
#include "tests/engine/picture_test_support.h"
#include "tests/support/test_paths.h"

namespace moravel {
namespace {

using testing::media;

std::string messageOf(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return e.what();
  }
}

TEST(FramePipeline, HandsOutEveryPictureInOrderWithItsFrameOrItsFailure) {
  testing::ensureGuiApplication();
  const std::string dir = testing::scratchDir("frame_pipeline");
  const std::vector<std::string> paths = {
      media("exif-orientation-examples/Landscape_2.jpg"), dir + "/missing.jpg",
      media("pillow/bmp-bmpsuite/g/pal4.bmp"),            media("libwmf/text.wmf"),
      media("pillow/ico/hopper.ico"),                     media("exif-orientation-examples/Portrait_5.jpg")};
  for (const int workers : {0, 1, 3}) {
    SCOPED_TRACE(workers);
    FrameSettings settings{96, 72, Framing::Stretch, TPixelFormat::pf8bit};
    FramePipeline pipeline(paths, settings, workers);
    for (std::size_t i = 0; i < paths.size(); ++i) {
      DrawnPicture drawn = pipeline.next();
      if (i == 1) {
        ASSERT_TRUE(drawn.loadFailure);
        EXPECT_NE(messageOf(drawn.loadFailure).find(paths[1]), std::string::npos);
        continue;
      }
      ASSERT_FALSE(drawn.loadFailure) << messageOf(drawn.loadFailure);
      ASSERT_FALSE(drawn.drawFailure) << messageOf(drawn.drawFailure);
      // The same frame as the picture drawn on its own.
      const auto alone = renderPictureFrame(*Picture::load(paths[i]), 96, 72, Framing::Stretch, TPixelFormat::pf8bit);
      ASSERT_EQ(drawn.frame.imageSize(), alone.imageSize());
      EXPECT_TRUE(std::equal(alone.bits(), alone.bits() + alone.imageSize(), drawn.frame.bits())) << i;
      pipeline.recycle(std::move(drawn.frame));
    }
    EXPECT_THROW(pipeline.next(), std::logic_error);
  }
}

TEST(FramePipeline, AMetafileFirstIsConvertedWhileTheWorkersAreStillStarting) {
  // The converter's fork must wait for the new workers to settle: a copy of a process whose
  // thread was half-way through starting (inside the allocator, say) can hang for good.
  testing::ensureGuiApplication();
  const std::vector<std::string> paths = {media("libwmf/formula1.wmf"), media("pillow/ico/hopper.ico"),
                                          media("libwmf/text.wmf")};
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    FramePipeline pipeline(paths, FrameSettings{64, 48, Framing::Stretch, TPixelFormat::pf24bit}, 4);
    for (std::size_t i = 0; i < paths.size(); ++i) {
      const DrawnPicture drawn = pipeline.next();
      ASSERT_FALSE(drawn.loadFailure) << messageOf(drawn.loadFailure);
    }
  }
}

TEST(FramePipeline, ADrawingFailureIsToldApartFromALoadingFailure) {
  // A frame of no width cannot be drawn, though the picture loads.
  FramePipeline pipeline({media("pillow/bmp-bmpsuite/g/rgb24.bmp")}, FrameSettings{0, 10, Framing::Stretch, TPixelFormat::pf24bit}, 2);
  const DrawnPicture drawn = pipeline.next();
  EXPECT_FALSE(drawn.loadFailure);
  ASSERT_TRUE(drawn.drawFailure);
  EXPECT_EQ(messageOf(drawn.drawFailure), "Invalid frame size 0 x 10");
}

TEST(FramePipeline, WorkersBoundedByPicturesAndFrameMemory) {
  // Missing files fail at once, so nothing big is ever allocated here.
  const std::vector<std::string> twenty(20, "/nonexistent/picture.jpg");
  const struct {
    std::size_t pictures;
    int width, height, workers;
    int expected;
  } rows[] = {
      {20, 320, 240, 8, 8},     // as asked
      {3, 320, 240, 8, 3},      // no more than pictures
      {20, 320, 240, 0, 0},     // the caller draws
      {20, 1920, 1080, 64, 16},  // 8 MB frames: 32 fit in 256 MB, two per worker in flight
      {20, 8192, 8192, 8, 1},   // one 256 MB frame at a time
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.width) + " x " + std::to_string(row.height) + ", " +
                 std::to_string(row.workers) + " asked");
    const std::vector<std::string> paths(twenty.begin(), twenty.begin() + static_cast<long>(row.pictures));
    FramePipeline pipeline(paths, FrameSettings{row.width, row.height, Framing::Stretch, TPixelFormat::pf32bit}, row.workers);
    EXPECT_EQ(pipeline.workerCount(), row.expected);
    for (std::size_t i = 0; i < paths.size(); ++i) EXPECT_TRUE(pipeline.next().loadFailure);
  }
}

}  // namespace
}  // namespace moravel
