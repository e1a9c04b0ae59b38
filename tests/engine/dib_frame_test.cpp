/*
 * Checks DibFrame's layout: rows padded to four-byte multiples, a header that matches the size and
 * palette, refusal of frames with no usable depth or colour table, and bottom-up storage behind a
 * top-down scanLine.
 */
#include "engine/frame/dib_frame.h"

#include <gtest/gtest.h>

namespace moravel {
namespace {

TEST(DibFrame, RowsArePaddedToFourBytesAndHeaderDescribesThem) {
  struct Row { int width, bits; std::size_t stride; };
  // Worked strides: 33 pixels at 1 bit need 5 bytes, padded to 8; 5 pixels at 24 bits need 15
  // bytes, padded to 16.
  for (const Row r : {Row{1, 1, 4}, Row{33, 1, 8}, Row{3, 4, 4}, Row{9, 4, 8}, Row{5, 8, 8},
                      Row{3, 24, 12}, Row{5, 24, 16}, Row{7, 32, 28}}) {
    const std::size_t colours = r.bits <= 8 ? (std::size_t{1} << r.bits) : 0;
    DibFrame f(r.width, 3, r.bits, std::vector<avi::RGBQUAD>(colours));
    EXPECT_EQ(f.stride(), r.stride) << r.width << "x" << r.bits;
    EXPECT_EQ(f.imageSize(), r.stride * 3);
    EXPECT_TRUE(f.isValid());
    const auto h = f.header();
    EXPECT_EQ(h.biSizeImage, r.stride * 3);
    EXPECT_EQ(h.biClrUsed, colours);
    EXPECT_EQ(h.biHeight, 3);  // bottom-up
  }
}

TEST(DibFrame, RefusesWhatIsNoBitmap) {
  EXPECT_FALSE(DibFrame().isValid());
  // 16 bits is not among the accepted depths.
  EXPECT_FALSE(DibFrame(4, 4, 16).isValid());
  EXPECT_FALSE(DibFrame(4, 4, 8).isValid());  // no colour table
}

TEST(DibFrame, ScanLineCountsFromTheTop) {
  DibFrame f(2, 2, 24);
  f.scanLine(0)[0] = 7;
  EXPECT_EQ(f.bits()[f.stride()], 7);  // top row is stored last
}

}  // namespace
}  // namespace moravel
