// Enhanced and plain metafiles drawn as vectors, and the child process that shields the
// program from the converters.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

#include "engine/composer/engine_error.h"
#include "engine/picture/isolated_call.h"
#include "engine/render/picture_frame.h"
#include "tests/engine/picture_test_support.h"
#include "tests/support/test_paths.h"

namespace moravel {
namespace {

using testing::media;

class MetafilePicture : public ::testing::Test {
 protected:
  void SetUp() override { testing::ensureGuiApplication(); }
};

// How many pixels of the image satisfy pred.
template <typename Pred>
int countPixels(const QImage& image, Pred pred) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += pred(QColor(image.pixel(x, y))) ? 1 : 0;
  return n;
}

TEST_F(MetafilePicture, NaturalSizeComesFromTheHeaderAt96PixelsPerInch) {
  struct Case { std::string file; int width, height; };
  for (const Case& c : {Case{"pillow/metafile/drawing.emf", 110, 110}, Case{"pillow/metafile/drawing.wmf", 110, 110},
                        Case{"libuemf/test_libuemf_ref.emf", 1122, 794},  // A4 landscape
                        Case{"libwmf/fjftest.wmf", 794, 1123}}) {        // A4 portrait
    const auto picture = Picture::load(media(c.file));
    EXPECT_NEAR(picture->width(), c.width, 1) << c.file;
    EXPECT_NEAR(picture->height(), c.height, 1) << c.file;
  }
}

TEST_F(MetafilePicture, ShapesAndFillsComeOutWhereTheyBelong) {
  const auto emf = Picture::load(media("pillow/metafile/drawing.emf"));  // a red ellipse
  const QImage frame = renderPicture(*emf, 110, 110, false);
  EXPECT_EQ(QColor(frame.pixel(55, 55)), QColor(255, 0, 0));
  EXPECT_EQ(QColor(frame.pixel(2, 2)), QColor(0, 0, 0));  // transparent corner over black

  const auto chart = Picture::load(media("libemf2svg/emf/test-000.emf"));  // a bar chart
  const QImage bars = renderPicture(*chart, 464, 239, true);
  EXPECT_GT(countPixels(bars, [](QColor c) { return c.red() > 150 && c.green() < 100 && c.blue() < 100; }), 2000);
  EXPECT_GT(countPixels(bars, [](QColor c) { return c.blue() > 150 && c.red() < 120; }), 300);

  const auto van = Picture::load(media("libwmf/2doorvan.wmf"));
  const QImage vanFrame = renderPicture(*van, 318, 116, true);
  EXPECT_GT(countPixels(vanFrame, [](QColor c) { return c.red() > 150 && c.green() < 80; }), 318 * 116 / 10);
}

TEST_F(MetafilePicture, TextIsDrawn) {
  for (const std::string file : {"libwmf/text.wmf", "wmf2svg/fulltest.emf"}) {
    const auto picture = Picture::load(media(file));
    QImage paper(picture->width(), picture->height(), QImage::Format_RGB32);
    paper.fill(Qt::white);
    picture->drawAt(paper, 0, 0);
    EXPECT_GT(countPixels(paper, [](QColor c) { return c.lightness() < 100; }), 500) << file;
  }
}

TEST_F(MetafilePicture, StretchingKeepsEdgesSharp) {
  const auto picture = Picture::load(media("pillow/metafile/drawing.emf"));
  const QImage big = renderPicture(*picture, 880, 880, true);  // eight times the natural size
  // Along the middle row, pixels between the red fill and the black outside: a scaled-up
  // raster would smear each edge over about eight of them.
  int blurred = 0;
  for (int x = 0; x < 880; ++x) {
    const int red = QColor(big.pixel(x, 440)).red();
    blurred += red > 40 && red < 215 ? 1 : 0;
  }
  EXPECT_LE(blurred, 6);
  EXPECT_EQ(QColor(big.pixel(440, 440)), QColor(255, 0, 0));
}

TEST(IsolatedCall, ACrashExitOrHangInTheChildOnlyFailsTheCall) {
  const auto ok = runIsolated([] { return QByteArray("svg"); }, 10000, 100);
  ASSERT_TRUE(ok.output.has_value());
  EXPECT_EQ(*ok.output, QByteArray("svg"));

  const auto crash = runIsolated([]() -> QByteArray { std::abort(); }, 10000, 100);
  EXPECT_FALSE(crash.output.has_value());
  EXPECT_NE(crash.failure.find("crashed"), std::string::npos) << crash.failure;

  const auto exits = runIsolated([]() -> QByteArray { std::exit(3); }, 10000, 100);
  EXPECT_FALSE(exits.output.has_value());

  const auto hangs = runIsolated([]() -> QByteArray { for (;;) ::pause(); }, 300, 100);
  EXPECT_FALSE(hangs.output.has_value());
  EXPECT_NE(hangs.failure.find("too long"), std::string::npos) << hangs.failure;

  const auto floods = runIsolated([] { return QByteArray(1000, 'x'); }, 10000, 100);
  EXPECT_FALSE(floods.output.has_value());
}

}  // namespace
}  // namespace moravel
