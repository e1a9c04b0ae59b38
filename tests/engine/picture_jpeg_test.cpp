// JPEG pictures: orientation, reduced-scale and partial decoding against full decodes by Qt's
// own JPEG reader, colour layouts, and damaged data.
#include <gtest/gtest.h>

#include <QImageReader>
#include <QPainter>
#include <chrono>
#include <fstream>

#include "engine/base/engine_error.h"
#include "engine/render/picture_frame.h"
#include "tests/engine/picture_test_support.h"
#include "tests/support/test_paths.h"

namespace moravel {
namespace {

using testing::fileBytes;
using testing::media;
using testing::meanDifference;

// Qt's own reader (its JPEG plug-in), upright as its EXIF says.
QImage referenceDecode(const std::string& path) {
  QImageReader reader(QString::fromStdString(path));
  reader.setAutoTransform(true);
  return reader.read().convertToFormat(QImage::Format_RGB32);
}

TEST(JpegPicture, ExifOrientationIsAppliedSoEveryPhotoStandsUpright) {
  for (const std::string kind : {"Landscape", "Portrait"}) {
    const auto upright = Picture::load(media("exif-orientation-examples/" + kind + "_1.jpg"));
    const QImage expected = renderPicture(*upright, 300, 300, true);
    for (int o = 0; o <= 8; ++o) {
      const std::string file = media("exif-orientation-examples/" + kind + "_" + std::to_string(o) + ".jpg");
      const auto picture = Picture::load(file);
      EXPECT_EQ(picture->width(), upright->width()) << file;
      EXPECT_EQ(picture->height(), upright->height()) << file;
      // The examples differ only in the digit drawn in the middle.
      EXPECT_LT(meanDifference(renderPicture(*picture, 300, 300, true), expected), 6.0) << file;
      // Centred and cut: the decoded rows and columns must land where Qt's reader puts them.
      const QImage cut = renderPicture(*picture, 400, 300, false);
      const QImage cutExpected = referenceDecode(file).copy((picture->width() - 400) / 2,
                                                            (picture->height() - 300) / 2, 400, 300);
      EXPECT_LT(meanDifference(cut.copy(0, 0, 400, 60), cutExpected.copy(0, 0, 400, 60)), 1.5) << file;
    }
  }
}

TEST(JpegPicture, ReducedScaleDecodingLooksLikeAFullDecodeScaledDown) {
  const std::string file = media("exif-orientation-examples/Landscape_1.jpg");  // 1800 x 1200
  const QImage full = referenceDecode(file);
  const auto picture = Picture::load(file);
  for (const QSize size : {QSize(225, 150), QSize(450, 300), QSize(800, 600), QSize(120, 20), QSize(60, 40)}) {
    const QImage expected = full.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage drawn = renderPicture(*picture, size.width(), size.height(), true);
    // Two filters never agree exactly; a misplaced row or column band costs well over 6.
    EXPECT_LT(meanDifference(drawn, expected), 2.0) << size.width() << "x" << size.height();
  }
}

TEST(JpegPicture, CentredDrawingDecodesExactlyTheVisiblePart) {
  for (const std::string name : {"exif-orientation-examples/Landscape_1.jpg", "libjpeg-turbo/testimgp.jpg",
                                 "libjpeg-turbo/testorig.jpg"}) {
    const std::string file = media(name);
    const QImage full = referenceDecode(file);
    const auto picture = Picture::load(file);
    const QSize frame(full.width() * 2 / 3 + 1, full.height() / 2 + 1);
    const QImage drawn = renderPicture(*picture, frame.width(), frame.height(), false);
    const QImage expected = full.copy((full.width() - frame.width()) / 2, (full.height() - frame.height()) / 2,
                                      frame.width(), frame.height());
    EXPECT_LT(meanDifference(drawn, expected), 1.5) << name;
  }
}

TEST(JpegPicture, GreyAndCmykPicturesMatchQtsReader) {
  for (const std::string name : {"libjpeg-turbo/testimggray.jpg", "pillow/jpeg/pil_sample_cmyk.jpg",
                                 "pillow/jpeg/hopper_gray.jpg", "libjpeg-turbo/testimgari.jpg"}) {
    const std::string file = media(name);
    const QImage expected = referenceDecode(file);
    const auto picture = Picture::load(file);
    ASSERT_EQ(QSize(picture->width(), picture->height()), expected.size()) << name;
    const QImage drawn = renderPicture(*picture, expected.width(), expected.height(), false);
    EXPECT_LT(meanDifference(drawn, expected), 2.0) << name;
  }
}

TEST(JpegPicture, TruncatedDataShowsThePartThatDecodes) {
  auto bytes = fileBytes(media("libjpeg-turbo/testorig.jpg"));  // baseline, 227 x 149
  const QImage full = referenceDecode(media("libjpeg-turbo/testorig.jpg"));
  bytes.resize(bytes.size() / 2);
  const auto picture = Picture::loadFromMemory(bytes, "half.jpg");
  const QImage drawn = renderPicture(*picture, 227, 149, false);
  // The top rows arrived whole; what is missing must not be mistaken for the picture.
  EXPECT_LT(meanDifference(drawn.copy(0, 0, 227, 30), full.copy(0, 0, 227, 30)), 1.5);
  EXPECT_GT(meanDifference(drawn.copy(0, 119, 227, 30), full.copy(0, 119, 227, 30)), 5.0);

  const auto progressive = Picture::load(media("pillow/jpeg/truncated_jpeg.jpg"));
  EXPECT_NO_THROW(renderPicture(*progressive, 100, 100, true));
}

TEST(JpegPicture, DamagedDataFailsNamingTheFile) {
  auto bytes = fileBytes(media("libjpeg-turbo/testorig.jpg"));
  struct Case { std::string name; std::vector<std::uint8_t> bytes; };
  std::vector<Case> cases;
  cases.push_back({"header-only.jpg", {bytes.begin(), bytes.begin() + 20}});
  cases.push_back({"not-jpeg.jpg", {'G', 'I', 'F', '8', '9', 'a', 0, 0}});
  auto badTables = bytes;
  for (std::size_t i = 0; i + 1 < badTables.size(); ++i) {
    if (badTables[i] == 0xFF && badTables[i + 1] == 0xC4) {  // the first Huffman table: wipe it
      std::fill(badTables.begin() + static_cast<std::ptrdiff_t>(i) + 4,
                badTables.begin() + static_cast<std::ptrdiff_t>(i) + 24, 0xFF);
      break;
    }
  }
  cases.push_back({"bad-tables.jpg", badTables});
  for (const Case& c : cases) {
    try {
      const auto picture = Picture::loadFromMemory(c.bytes, c.name);
      renderPicture(*picture, 100, 100, true);
      ADD_FAILURE() << c.name << " was accepted";
    } catch (const EngineError& e) {
      EXPECT_NE(std::string(e.what()).find("\"" + c.name + "\""), std::string::npos) << e.what();
    }
  }
}

// The SOF marker's height and width (big-endian, after length and precision) set to w x h.
std::vector<std::uint8_t> withClaimedSize(std::vector<std::uint8_t> bytes, int w, int h) {
  for (std::size_t i = 2; i + 9 < bytes.size(); ++i) {
    if (bytes[i] == 0xFF && (bytes[i + 1] == 0xC0 || bytes[i + 1] == 0xC2)) {
      bytes[i + 5] = static_cast<std::uint8_t>(h >> 8), bytes[i + 6] = static_cast<std::uint8_t>(h);
      bytes[i + 7] = static_cast<std::uint8_t>(w >> 8), bytes[i + 8] = static_cast<std::uint8_t>(w);
      break;
    }
  }
  return bytes;
}

TEST(JpegPicture, AHeaderClaimingAnEnormousPictureStaysCheap) {
  // 60000 x 60000 claimed by a file of a few kilobytes: drawing it into a frame must take
  // only frame-sized memory. Decoding runs to the end of the data and then stops.
  for (const std::string name : {"libjpeg-turbo/testorig.jpg", "libjpeg-turbo/testimgp.jpg"}) {
    const auto bytes = withClaimedSize(fileBytes(media(name)), 60000, 60000);
    try {
      const auto picture = Picture::loadFromMemory(bytes, "huge.jpg");
      EXPECT_EQ(picture->width(), 60000);
      renderPicture(*picture, 320, 240, true);
      renderPicture(*picture, 320, 240, false);
    } catch (const EngineError& e) {
      EXPECT_NE(std::string(e.what()).find("huge.jpg"), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace moravel
