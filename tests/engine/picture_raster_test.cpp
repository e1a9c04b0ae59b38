// Bitmaps and icons: the layouts of the bitmap suite decode to the same picture, icons give
// their largest image, and headers that lie are refused before memory is taken.
#include <gtest/gtest.h>

#include <fstream>
#include <utility>

#include "engine/base/engine_error.h"
#include "engine/render/picture_frame.h"
#include "tests/engine/picture_test_support.h"
#include "tests/support/test_paths.h"

namespace moravel {
namespace {

using testing::media;
using testing::meanDifference;

QImage natural(const std::string& file) {
  const auto picture = Picture::load(media(file));
  return renderPicture(*picture, picture->width(), picture->height(), false);
}

TEST(BitmapPicture, EveryLayoutOfTheSameBitmapDecodesAlike) {
  const QImage truth = natural("pillow/bmp-bmpsuite/g/rgb24.bmp");
  // Same picture stored top-down, with bit fields, 16-bit, 32-bit, paletted, RLE, OS/2 header.
  // Also the forms Qt's reader refuses and we rewrite: masks inside a 52- or 56-byte header,
  // alpha bit fields, and whole JPEG and PNG files as the pixels.
  for (const std::string file : {"g/rgb32.bmp", "g/rgb32bf.bmp", "g/rgb16-565.bmp", "g/rgb16.bmp",
                                 "g/rgb24pal.bmp", "q/rgb32bf-xbgr.bmp", "q/rgb32h52.bmp", "q/rgb24jpeg.bmp",
                                 "q/rgb24png.bmp"}) {
    EXPECT_LT(meanDifference(natural("pillow/bmp-bmpsuite/" + file), truth), 8.0) << file;
  }
  // With an alpha mask (in a 56-byte header, or as alpha bit fields) as with a standard header.
  const QImage rgba32 = natural("pillow/bmp-bmpsuite/q/rgba32.bmp");
  for (const std::string file : {"q/rgba32h56.bmp", "q/rgba32abf.bmp"}) {
    EXPECT_EQ(natural("pillow/bmp-bmpsuite/" + file), rgba32) << file;
  }
  // Paletted pictures have fewer colours; each layout must give the same pixels as the plain one.
  const QImage pal8 = natural("pillow/bmp-bmpsuite/g/pal8.bmp");
  for (const std::string file : {"g/pal8topdown.bmp", "g/pal8rle.bmp", "g/pal8os2.bmp", "g/pal8v5.bmp", "g/pal8-0.bmp",
                                 "q/pal8os2v2-16.bmp", "q/pal8os2v2.bmp", "q/pal8oversizepal.bmp"}) {
    EXPECT_EQ(natural("pillow/bmp-bmpsuite/" + file), pal8) << file;
  }
  EXPECT_EQ(natural("pillow/bmp-bmpsuite/g/pal4rle.bmp"), natural("pillow/bmp-bmpsuite/g/pal4.bmp"));
}

TEST(BitmapPicture, TwoBitPixelsShowTheirPaletteColours) {
  // 5 x 2, bottom-up, palette black, red, green, blue; rows of 4 bytes.
  std::vector<std::uint8_t> bmp = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 70, 0, 0, 0,  // file header
                                   40, 0, 0, 0, 5, 0, 0, 0, 2, 0, 0, 0, 1, 0, 2, 0, 0, 0, 0, 0,
                                   8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0,
                                   0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0,  // B G R x
                                   0b00011011, 0b01000000, 0, 0,   // bottom row: 0 1 2 3 1
                                   0b11100100, 0b11000000, 0, 0};  // top row:    3 2 1 0 3
  const auto picture = Picture::loadFromMemory(bmp, "two-bit.bmp");
  const QImage image = renderPicture(*picture, 5, 2, false);
  const QRgb colour[4] = {qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
  const int top[5] = {3, 2, 1, 0, 3}, bottom[5] = {0, 1, 2, 3, 1};
  for (int x = 0; x < 5; ++x) {
    EXPECT_EQ(image.pixel(x, 0) | 0xFF000000u, colour[top[x]]) << x;
    EXPECT_EQ(image.pixel(x, 1) | 0xFF000000u, colour[bottom[x]]) << x;
  }
}

TEST(BitmapPicture, AHeaderClaimingMoreThanTheFileHoldsIsRefused) {
  // 60000 x 60000 at 24 bits in a file of a few hundred bytes.
  QImage small(8, 8, QImage::Format_RGB888);
  small.fill(Qt::red);
  auto bytes = testing::encode(small, "BMP");
  const auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  put32(18, 60000);
  put32(22, 60000);
  try {
    Picture::loadFromMemory(bytes, "liar.bmp");
    ADD_FAILURE() << "accepted";
  } catch (const EngineError& e) {
    EXPECT_NE(std::string(e.what()).find("\"liar.bmp\""), std::string::npos);
  }
  put32(18, 8);
  put32(22, 4000);  // plausible size, but the rows are not in the file
  EXPECT_THROW(Picture::loadFromMemory(bytes, "short.bmp"), EngineError);
}

TEST(BitmapPicture, PixelsNamingEntriesBeyondThePaletteShowBlack) {
  // 4 x 2 at 8 bits with a palette of two entries (white, red), pixels 0, 1, 2 and 200.
  std::vector<std::uint8_t> bytes = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 14 + 40 + 8, 0, 0, 0,
                                     40, 0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0, 1, 0, 8, 0, 0, 0, 0, 0,
                                     8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0,
                                     255, 255, 255, 0, 0, 0, 255, 0,
                                     0, 1, 2, 200, 200, 2, 1, 0};
  const auto picture = Picture::loadFromMemory(bytes, "few-colours.bmp");
  const QImage frame = renderPicture(*picture, 4, 2, false);
  EXPECT_EQ(frame.pixel(0, 1) | 0xFF000000u, qRgb(255, 255, 255));  // rows are stored bottom-up
  EXPECT_EQ(frame.pixel(1, 1) | 0xFF000000u, qRgb(255, 0, 0));
  EXPECT_EQ(frame.pixel(2, 1) | 0xFF000000u, qRgb(0, 0, 0));
  EXPECT_EQ(frame.pixel(3, 1) | 0xFF000000u, qRgb(0, 0, 0));
}

TEST(IconPicture, TheLargestImageOfTheFileIsUsed) {
  struct Case { std::string file; int size; };
  for (const Case& c : {Case{"pillow/ico/python.ico", 48}, Case{"pillow/ico/pillow.ico", 256},
                        Case{"pillow/ico/hopper_256x256.ico", 256},
                        Case{"image-rs/ico/good/multiple_entries_with_different_bit_depth.ico", 48},
                        Case{"image-rs/ico/good/png-32bpp-alpha.ico", 32}}) {
    const auto picture = Picture::load(media(c.file));
    EXPECT_EQ(picture->width(), c.size) << c.file;
    EXPECT_EQ(picture->height(), c.size) << c.file;
  }
}

TEST(IconPicture, TransparentPartsShowWhiteWhenStretchedAndBlackWhenCentred) {
  const auto picture = Picture::load(media("pillow/ico/python.ico"));
  for (const auto& [stretch, ground] : {std::pair{true, qRgb(255, 255, 255)}, std::pair{false, qRgb(0, 0, 0)}}) {
    const QImage frame = renderPicture(*picture, 48, 48, stretch);
    EXPECT_EQ(frame.pixel(0, 0) | 0xFF000000u, ground) << stretch;  // corner is transparent
    EXPECT_NE(frame.pixel(24, 10) | 0xFF000000u, ground) << stretch;
  }
}

TEST(IconPicture, ADirectoryThatPointsNowhereIsRefused) {
  auto bytes = testing::fileBytes(media("pillow/ico/python.ico"));
  bytes.resize(6 + 8);  // the directory promises entries the file does not have
  EXPECT_THROW(Picture::loadFromMemory(bytes, "cut.ico"), EngineError);
}

TEST(IconPicture, AnEmbeddedPngWhoseChunkClaimsGigabytesIsRefused) {
  // A 256 x 256 PNG entry whose text chunk claims 1.9 GB: the PNG decoder would take a buffer
  // of that size before finding the file too short.
  // Directory: one 256 x 256 entry at offset 22.
  std::vector<std::uint8_t> ico = {0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 1, 0, 32, 0, 45, 0, 0, 0, 0, 0, 0, 0};
  const std::uint32_t at = 6 + 16;
  for (int i = 0; i < 4; ++i) ico[18 + i] = static_cast<std::uint8_t>(at >> (8 * i));
  const std::uint8_t png[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                              0, 0, 1, 0, 0, 0, 1, 0, 8, 6, 0, 0, 0, 0, 0, 0, 0,
                              0x75, 0, 0, 0x25, 't', 'E', 'X', 't', 'd', 'a', 't', 'e'};
  ico.insert(ico.end(), std::begin(png), std::end(png));
  try {
    Picture::loadFromMemory(ico, "huge-chunk.ico");
    FAIL() << "accepted";
  } catch (const EngineError& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find("huge-chunk.ico"), std::string::npos) << message;
    EXPECT_NE(message.find("runs past the end"), std::string::npos) << message;
  }
}

}  // namespace
}  // namespace moravel
