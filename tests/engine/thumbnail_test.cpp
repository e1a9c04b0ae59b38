// Thumbnails for the picture list: their size in the box, the picture drawn into them, and
// files that are no picture.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/picture/thumbnail.h"
#include "tests/engine/picture_test_support.h"
#include "tests/support/test_paths.h"

namespace moravel {
namespace {

struct SizeCase {
  QSize natural;
  QSize fitted;
};

TEST(Thumbnail, SizeFitsTheBoxKeepingTheShape) {
  const QSize box(32, 24);
  const SizeCase cases[] = {
      {{640, 480}, {32, 24}},  // same shape
      {{4000, 1000}, {32, 8}},  // panorama
      {{100, 400}, {6, 24}},    // portrait
      {{8, 8}, {8, 8}},         // small: never enlarged
      {{10000, 1}, {32, 1}},    // never below one pixel
  };
  for (const SizeCase& c : cases) EXPECT_EQ(thumbnailSize(c.natural, box), c.fitted) << c.natural.width();
}

TEST(Thumbnail, DrawsThePictureSmall) {
  testing::ensureGuiApplication();
  const std::string path = testing::scratchDir("thumbnail") + "/quadrants.jpg";
  const std::vector<std::uint8_t> bytes = testing::encode(testing::quadrants(800, 600), "JPG", 95);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  const QImage thumbnail = makeThumbnail(path, {32, 24});
  ASSERT_EQ(thumbnail.size(), QSize(32, 24));
  EXPECT_LT(testing::meanDifference(thumbnail, testing::quadrants(800, 600).scaled(32, 24, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32)), 12.0);
}

TEST(Thumbnail, NotAPictureNamesTheFile) {
  const std::string path = testing::scratchDir("thumbnail") + "/broken.png";
  std::ofstream(path, std::ios::binary) << "not a picture";
  const std::string failure = testing::failureOf([&] { makeThumbnail(path, {32, 24}); });
  EXPECT_NE(failure.find("broken.png"), std::string::npos) << failure;
}

}  // namespace
}  // namespace moravel
