/*
 * Tests how a picture is placed in a frame, drawn onto a canvas and turned into a
 * device-independent bitmap frame. Pictures come from bitmap or PNG bytes; picturePlacement picks
 * the rectangle for centring, stretching, fit or fill; renderPicture draws into a QImage;
 * toDibFrame converts that canvas to 1, 4, 8, 24 or 32 bits using framePalette; renderPictureFrame
 * and FrameRenderer do both steps. framePixel reads a frame pixel back as a colour at any of these
 * depths so the frames can be checked against expected colours.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/base/engine_error.h"
#include "engine/render/frame_conversion.h"
#include "engine/render/frame_palette.h"
#include "engine/render/picture_frame.h"
#include "engine/picture/picture.h"
#include "tests/engine/picture_test_support.h"
#include "tests/support/test_paths.h"

namespace moravel {
namespace {

using testing::bitmapPicture;
using testing::quadrants;

// Forces alpha to 255 so a rendered pixel compares equal to a qRgb colour, which always carries
// full alpha.
QRgb at(const QImage& image, int x, int y) { return image.pixel(x, y) | 0xFF000000u; }

// Centring puts the picture at half the difference of the sizes, truncated toward zero: 800 - 1024
// = -224 gives -112; 150 - 101 = 49 gives 24; 200 - 203 = -3 gives -1, not -2.
TEST(PicturePlacement, CentresWithTruncatingDivisionAndStretchesToTheFrame) {
  struct Case { int fw, fh, pw, ph; bool stretch; QRect expected; };
  for (const Case c : {Case{800, 600, 1024, 768, false, QRect(-112, -84, 1024, 768)},
                       Case{200, 150, 201, 101, false, QRect(0, 24, 201, 101)},
                       Case{200, 150, 100, 100, false, QRect(50, 25, 100, 100)},
                       Case{200, 150, 203, 153, false, QRect(-1, -1, 203, 153)},
                       Case{800, 600, 100, 100, true, QRect(0, 0, 800, 600)}}) {
    EXPECT_EQ(picturePlacement(c.fw, c.fh, c.pw, c.ph, c.stretch), c.expected)
        << c.pw << "x" << c.ph << " in " << c.fw << "x" << c.fh;
  }
}

// Fit and fill keep the picture's shape, rounding its sides to whole pixels; where the shapes
// agree both give the whole frame, as stretching does.
TEST(PicturePlacement, FitLiesWithinAndFillCoversKeepingTheShape) {
  struct Case { int fw, fh, pw, ph; Framing framing; QRect expected; };
  // Fit scales by the smaller ratio, fill by the larger: 1200 x 1800 in 800 x 600 gives 1/3 (400 x
  // 600 at x 200) or 2/3 (800 x 1200 at y -300). 1800 x 600 fitted gives height 266.67, rounded to
  // 267, and y = (600 - 267) / 2 = 166. For 1 x 8000 the width 0.0125 is kept at 1, placed at 99 /
  // 2 = 49.
  for (const Case c : {Case{800, 600, 1200, 1800, Framing::Fit, QRect(200, 0, 400, 600)},
                       Case{800, 600, 1200, 1800, Framing::Fill, QRect(0, -300, 800, 1200)},
                       Case{800, 600, 1800, 600, Framing::Fit, QRect(0, 166, 800, 267)},
                       Case{800, 600, 1800, 600, Framing::Fill, QRect(-500, 0, 1800, 600)},
                       Case{800, 600, 4000, 3000, Framing::Fit, QRect(0, 0, 800, 600)},
                       Case{800, 600, 40, 30, Framing::Fill, QRect(0, 0, 800, 600)},
                       Case{1920, 1080, 4000, 3000, Framing::Fit, QRect(240, 0, 1440, 1080)},
                       Case{1920, 1080, 4000, 3000, Framing::Fill, QRect(0, -180, 1920, 1440)},
                       Case{201, 101, 3, 1, Framing::Fit, QRect(0, 17, 201, 67)},
                       Case{100, 100, 1, 8000, Framing::Fit, QRect(49, 0, 1, 100)},  // never thinner than a pixel
                       Case{800, 600, 1200, 1800, Framing::Stretch, QRect(0, 0, 800, 600)},
                       Case{800, 600, 1200, 1800, Framing::Center, QRect(-200, -600, 1200, 1800)}}) {
    EXPECT_EQ(picturePlacement(c.fw, c.fh, c.pw, c.ph, c.framing), c.expected)
        << c.pw << "x" << c.ph << " in " << c.fw << "x" << c.fh << " " << framingName(c.framing);
  }
}

// A tall picture fitted into a wide frame has black borders left and right; filled, it covers
// the frame. Transparent parts show white on the picture, and the borders stay black.
TEST(RenderPicture, FitLeavesBlackBordersAndFillCovers) {
  // 60 x 120 fitted into 160 x 120 keeps its size (scale 1), so it covers columns 50 to 109 and
  // columns 49 and 110 are border.
  QImage tall(60, 120, QImage::Format_RGB32);
  tall.fill(qRgb(0, 0, 255));
  const auto blue = bitmapPicture(tall);
  const QImage fitted = renderPicture(*blue, 160, 120, Framing::Fit);
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{49, 119}, std::pair{110, 60}, std::pair{159, 0}}) {
    EXPECT_EQ(at(fitted, x, y), qRgb(0, 0, 0)) << x << "," << y;
  }
  for (const auto& [x, y] : {std::pair{50, 0}, std::pair{109, 119}, std::pair{80, 60}}) {
    EXPECT_EQ(at(fitted, x, y), qRgb(0, 0, 255)) << x << "," << y;
  }
  // Filled, the scale is 160 / 60, giving 160 x 320, which covers every sampled pixel.
  const QImage filled = renderPicture(*blue, 160, 120, Framing::Fill);
  for (int y = 0; y < 120; y += 7) {
    for (int x = 0; x < 160; x += 7) ASSERT_EQ(at(filled, x, y), qRgb(0, 0, 255)) << x << "," << y;
  }

  // A fully transparent PNG shows where the picture lies: white inside its placed rectangle, black
  // in the borders.
  QImage clear(60, 120, QImage::Format_ARGB32);
  clear.fill(Qt::transparent);
  const auto seeThrough = Picture::loadFromMemory(testing::encode(clear, "PNG"), "clear.png");
  const QImage fittedClear = renderPicture(*seeThrough, 160, 120, Framing::Fit);
  EXPECT_EQ(at(fittedClear, 20, 60), qRgb(0, 0, 0));
  EXPECT_EQ(at(fittedClear, 80, 60), qRgb(255, 255, 255));
  EXPECT_EQ(at(renderPicture(*seeThrough, 160, 120, Framing::Fill), 0, 0), qRgb(255, 255, 255));
}

TEST(RenderPicture, SmallPictureSitsCentredOnBlack) {
  const auto picture = bitmapPicture(quadrants(100, 100));
  // 100 x 100 in 200 x 150 is placed at (50, 25), so it spans columns 50 to 149 and rows 25 to
  // 124; the checks sit on both sides of each edge.
  const QImage frame = renderPicture(*picture, 200, 150, false);
  EXPECT_EQ(at(frame, 49, 25), qRgb(0, 0, 0));
  EXPECT_EQ(at(frame, 50, 24), qRgb(0, 0, 0));
  EXPECT_EQ(at(frame, 50, 25), qRgb(255, 0, 0));     // picture's top left
  EXPECT_EQ(at(frame, 149, 124), qRgb(255, 255, 255));  // its bottom right
  EXPECT_EQ(at(frame, 150, 124), qRgb(0, 0, 0));
  EXPECT_EQ(at(frame, 149, 125), qRgb(0, 0, 0));
}

TEST(RenderPicture, LargerPictureIsCutEvenlyAroundItsCentre) {
  // Every pixel different, so the position of the cut shows exactly.
  QImage image(1024, 768, QImage::Format_RGB32);
  // Red is x mod 256, green y mod 256, and blue the high bits of x times 16 plus those of y (at
  // most 3 * 16 + 2 = 50), so no two pixels share a colour.
  for (int y = 0; y < 768; ++y)
    for (int x = 0; x < 1024; ++x) image.setPixel(x, y, qRgb(x & 255, y & 255, (x >> 8) * 16 + (y >> 8)));
  const auto picture = bitmapPicture(image);
  const QImage frame = renderPicture(*picture, 800, 600, false);
  // 1024 x 768 centred in 800 x 600 starts at (-112, -84), so the frame is the source cut at (112,
  // 84).
  EXPECT_EQ(frame.copy(), image.copy(112, 84, 800, 600));

  // 201 x 101 in 200 x 150 is placed at (0, 24): the truncated -1/2 drops the rightmost source
  // column, and row 23 above the picture stays black.
  const auto odd = bitmapPicture(image.copy(0, 0, 201, 101));
  const QImage oddFrame = renderPicture(*odd, 200, 150, false);
  EXPECT_EQ(oddFrame.copy(0, 24, 200, 101), image.copy(0, 0, 200, 101));
  EXPECT_EQ(at(oddFrame, 0, 23), qRgb(0, 0, 0));
}

TEST(RenderPicture, StretchFillsTheFrameWithoutKeepingTheAspect) {
  const auto picture = bitmapPicture(quadrants(100, 100));
  // Stretching 100 x 100 to 800 x 600 moves the quadrant borders to x 400 and y 300; the samples
  // lie 10 pixels either side.
  const QImage frame = renderPicture(*picture, 800, 600, true);
  EXPECT_EQ(at(frame, 0, 0), qRgb(255, 0, 0));
  EXPECT_EQ(at(frame, 390, 290), qRgb(255, 0, 0));
  EXPECT_EQ(at(frame, 410, 290), qRgb(0, 255, 0));
  EXPECT_EQ(at(frame, 390, 310), qRgb(0, 0, 255));
  EXPECT_EQ(at(frame, 799, 599), qRgb(255, 255, 255));
}

// A zero or negative width or height throws, whether stretched or not.
TEST(RenderPicture, RefusesFramesWithoutPixels) {
  const auto picture = bitmapPicture(quadrants(4, 4));
  EXPECT_THROW(renderPicture(*picture, 0, 10, true), EngineError);
  EXPECT_THROW(renderPicture(*picture, 10, -1, false), EngineError);
}

// One bit gives black then white; four bits the sixteen VGA colours in this order; eight bits 256
// entries whose first sixteen share the four-bit reds; 24 and 32 bits have no palette.
TEST(FramePalette, HasTheStandardEntriesForEachDepth) {
  const auto& mono = framePalette(1);
  ASSERT_EQ(mono.size(), 2u);
  EXPECT_EQ(mono[0].rgbRed + mono[0].rgbGreen + mono[0].rgbBlue, 0);
  EXPECT_EQ(mono[1].rgbRed + mono[1].rgbGreen + mono[1].rgbBlue, 3 * 255);

  const int vga[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                          {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {128, 128, 128},
                          {192, 192, 192}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                          {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
  const auto& four = framePalette(4);
  ASSERT_EQ(four.size(), 16u);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(four[i].rgbRed, vga[i][0]) << i;
    EXPECT_EQ(four[i].rgbGreen, vga[i][1]) << i;
    EXPECT_EQ(four[i].rgbBlue, vga[i][2]) << i;
  }
  const auto& eight = framePalette(8);
  ASSERT_EQ(eight.size(), 256u);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(eight[i].rgbRed, four[i].rgbRed);
  EXPECT_TRUE(framePalette(24).empty());
  EXPECT_TRUE(framePalette(32).empty());
}

// The colour a frame pixel shows, whatever its depth.
QRgb framePixel(const DibFrame& f, int x, int y) {
  const std::uint8_t* row = f.scanLine(y);
  int index;
  switch (f.bitCount()) {
    case 32: case 24: {
      const std::uint8_t* p = row + x * (f.bitCount() / 8);
      return qRgb(p[2], p[1], p[0]);
    }
    case 8: index = row[x]; break;
    case 4: index = (row[x / 2] >> (x % 2 ? 0 : 4)) & 15; break;
    default: index = (row[x / 8] >> (7 - x % 8)) & 1; break;
  }
  const avi::RGBQUAD q = f.colorTable()[static_cast<std::size_t>(index)];
  return qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

TEST(FrameConversion, RowsAreStoredBottomUpAndPaletteColoursStayExact) {
  // Columns of palette colours: every depth must give them back without dither noise.
  const QRgb colours[] = {qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(128, 0, 0), qRgb(0, 255, 255),
                          qRgb(192, 192, 192)};
  // Each colour is an entry of the four-bit palette, so exact matches are possible. 37 pixels need
  // 5, 19, 37, 111 or 148 bytes at the five depths; DIB rows are padded to multiples of four, so
  // most depths carry padding.
  QImage canvas(37, 5, QImage::Format_RGB32);  // odd width exercises row padding
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 37; ++x) canvas.setPixel(x, y, colours[y]);
  // Each depth's colour table must have as many entries as its standard palette.
  for (const int bits : {1, 4, 8, 24, 32}) {
    const DibFrame f = toDibFrame(canvas, bits);
    ASSERT_TRUE(f.isValid()) << bits;
    EXPECT_EQ(f.colorTable().size(), framePalette(bits).size());
    // Only rows 0 and 1 (black and white) exist in the one-bit palette; the other rows are not
    // checked at that depth.
    const int rows = bits == 1 ? 2 : 5;  // one bit has only black and white
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < 37; ++x) ASSERT_EQ(framePixel(f, x, y), colours[y]) << bits << " bits at " << x << "," << y;
    // Stored bottom-up: the first bytes in memory are the bottom row.
    EXPECT_EQ(f.bits(), f.scanLine(4));
  }
  // The fourth byte of each 32-bit pixel must be 255.
  const DibFrame f32 = toDibFrame(canvas, 32);
  EXPECT_EQ(f32.scanLine(0)[3], 255);  // the fourth byte is opaque
}

// Each band of 32 columns x0 to x0 + 31 has mean grey x0 + 15.5; with few palette greys only
// spreading the error keeps band averages within 6, while nearest-colour at one bit would give 0
// or 255 per band.
TEST(FrameConversion, ErrorDiffusionKeepsTheAverageBrightness) {
  // A smooth grey ramp: the diffused frame's local averages follow the ramp.
  QImage canvas(256, 64, QImage::Format_RGB32);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 256; ++x) canvas.setPixel(x, y, qRgb(x, x, x));
  for (const int bits : {1, 4, 8}) {
    const DibFrame f = toDibFrame(canvas, bits);
    for (int x0 = 0; x0 < 256; x0 += 32) {
      double sum = 0;
      for (int y = 0; y < 64; ++y)
        for (int x = x0; x < x0 + 32; ++x) sum += qGray(framePixel(f, x, y));
      EXPECT_NEAR(sum / (32 * 64), x0 + 15.5, 6.0) << bits << " bits, columns from " << x0;
    }
  }
}

// The 100 x 100 quadrants centred in 200 x 150 leave (0, 0) as black border and put the white
// quadrant at (149, 124), which every depth's palette holds exactly.
TEST(RenderPictureFrame, GivesAFrameOfTheRequestedDepth) {
  const auto picture = bitmapPicture(quadrants(100, 100));
  for (const auto format : {TPixelFormat::pf1bit, TPixelFormat::pf4bit, TPixelFormat::pf8bit,
                            TPixelFormat::pf24bit, TPixelFormat::pf32bit}) {
    const DibFrame f = renderPictureFrame(*picture, 200, 150, false, format);
    EXPECT_TRUE(f.isValid());
    EXPECT_EQ(f.bitCount(), bitsPerPixel(format));
    EXPECT_EQ(framePixel(f, 0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(framePixel(f, 149, 124), qRgb(255, 255, 255));
  }
  // Sixteen-bit output is refused with EngineError.
  EXPECT_THROW(renderPictureFrame(*picture, 200, 150, false, TPixelFormat::pf16bit), EngineError);
}

}  // namespace
}  // namespace moravel

namespace moravel {
namespace {

// A renderer keeps its bitmap between pictures: nothing of an earlier picture, size or depth
// may show in a later frame.
TEST(FrameRenderer, EachFrameEqualsAFreshlyRenderedOne) {
  // Steps change picture, depth, size (201 is odd, changing row padding) and framing between
  // calls, so anything left from a previous step would differ from a fresh frame.
  const auto photo = Picture::load(testing::media("exif-orientation-examples/Landscape_1.jpg"));
  const auto small = bitmapPicture(quadrants(100, 100));
  struct Step { const Picture* picture; int w, h; Framing framing; TPixelFormat format; };
  const std::vector<Step> steps = {{photo.get(), 200, 150, Framing::Stretch, TPixelFormat::pf24bit},
                                   {small.get(), 200, 150, Framing::Center, TPixelFormat::pf24bit},
                                   {photo.get(), 200, 150, Framing::Stretch, TPixelFormat::pf32bit},
                                   {small.get(), 200, 150, Framing::Center, TPixelFormat::pf32bit},
                                   {photo.get(), 201, 151, Framing::Stretch, TPixelFormat::pf8bit},
                                   {small.get(), 201, 151, Framing::Center, TPixelFormat::pf8bit},
                                   {small.get(), 201, 151, Framing::Center, TPixelFormat::pf24bit},
                                   {photo.get(), 150, 200, Framing::Fit, TPixelFormat::pf24bit},
                                   {photo.get(), 150, 200, Framing::Fill, TPixelFormat::pf8bit}};
  FrameRenderer renderer;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    // The returned reference is checked within its step, before the next call to render.
    const DibFrame& reused = renderer.render(*s.picture, s.w, s.h, s.framing, s.format);
    const DibFrame fresh = renderPictureFrame(*s.picture, s.w, s.h, s.framing, s.format);
    ASSERT_TRUE(reused.isValid()) << "step " << i;
    // Equal image sizes first, so the byte comparison below covers the same length in both frames.
    EXPECT_EQ(reused.header().biSizeImage, fresh.header().biSizeImage) << "step " << i;
    EXPECT_TRUE(std::equal(reused.bits(), reused.bits() + reused.imageSize(), fresh.bits())) << "step " << i;
    // 24- and 32-bit frames are drawn straight into the bitmap: the same pixels as the canvas.
    const DibFrame viaCanvas = toDibFrame(renderPicture(*s.picture, s.w, s.h, s.framing), bitsPerPixel(s.format));
    // For every step, 8-bit included, the renderer's bytes must also equal converting the canvas
    // from renderPicture with toDibFrame.
    EXPECT_TRUE(std::equal(reused.bits(), reused.bits() + reused.imageSize(), viaCanvas.bits())) << "step " << i;
  }
}

}  // namespace
}  // namespace moravel
