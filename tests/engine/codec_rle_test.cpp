// Our run-length coder against a decoder written from the published bitmap RLE rules, and
// against libavcodec's decoder, including the forms readers are picky about.
#include <gtest/gtest.h>

#include <optional>

#include "engine/codecs/rle_codec.h"
#include "tests/engine/codec_test_support.h"

namespace moravel {
namespace {

using codecs::encodeRle;
using codecs::RleCompressor;

struct Decoded {
  // Kept in stream order, bottom row first; indicesOf reads the frame in the same storage order,
  // so the two compare directly.
  std::vector<std::uint8_t> indices;  // bottom-up, one byte per pixel
  // The tests require zero: nothing may follow end-of-bitmap.
  std::size_t bytesAfterEnd = 0;      // what follows end-of-bitmap
};

// Decodes RLE8 / RLE4 by the published rules; nullopt on anything out of bounds or missing.
std::optional<Decoded> decodeRle(const std::vector<std::uint8_t>& in, int w, int h, int bitCount) {
  Decoded d;
  // Every index starts at 0, so pixels passed over by end-of-line or a delta stay 0.
  d.indices.assign(static_cast<std::size_t>(w) * h, 0);
  int x = 0, y = 0;
  std::size_t i = 0;
  // Refuses a pixel beyond the row or past the last row; the caller turns that into nullopt.
  auto put = [&](std::uint8_t v) {
    if (x >= w || y >= h) return false;
    d.indices[static_cast<std::size_t>(y) * w + x++] = v;
    return true;
  };
  // Reads two bytes at a time; a single trailing byte ends the loop without end-of-bitmap, which
  // yields nullopt.
  while (i + 1 < in.size()) {
    const std::uint8_t a = in[i], b = in[i + 1];
    i += 2;
    if (a > 0) {  // run: repeat b (RLE4: its two nibbles alternating)
      for (int k = 0; k < a; ++k) {
        // In RLE4 a run alternates high and low nibble: a = 3, b = 0x5A gives 5, A, 5.
        if (!put(bitCount == 8 ? b : (k & 1 ? b & 15 : b >> 4))) return std::nullopt;
      }
    } else if (b == 0) {
      // End of line moves to the start of the next row.
      x = 0, ++y;
    } else if (b == 1) {
      // End of bitmap records how many bytes are left unread.
      d.bytesAfterEnd = in.size() - i;
      return d;
    } else if (b == 2) {
      // A delta needs two more bytes: the first moves right, the second moves that many rows on.
      if (i + 1 >= in.size()) return std::nullopt;
      x += in[i], y += in[i + 1];
      i += 2;
    } else {
      // Absolute mode holds b literal pixels; RLE4 packs two per byte, so b = 5 takes (5 + 1) / 2
      // = 3 bytes.
      const std::size_t bytes = bitCount == 8 ? b : (b + 1u) / 2;
      if (i + bytes > in.size()) return std::nullopt;
      for (int k = 0; k < b; ++k) {
        const std::uint8_t v = bitCount == 8 ? in[i + k] : (k & 1 ? in[i + k / 2] & 15 : in[i + k / 2] >> 4);
        if (!put(v)) return std::nullopt;
      }
      // Literal data is padded to an even length: 3 bytes consume 4.
      i += bytes + (bytes & 1);
    }
  }
  // Running out of pairs without end-of-bitmap counts as a broken stream.
  return std::nullopt;  // no end-of-bitmap
}

// Unpacks each stored row to one index per pixel, high nibble first for 4-bit rows, using the
// stride so row padding is skipped.
std::vector<std::uint8_t> indicesOf(const DibFrame& f) {
  std::vector<std::uint8_t> out;
  for (int row = 0; row < f.height(); ++row) {
    const std::uint8_t* p = f.bits() + f.stride() * static_cast<std::size_t>(row);
    for (int x = 0; x < f.width(); ++x) {
      out.push_back(f.bitCount() == 8 ? p[x] : (x & 1 ? p[x / 2] & 15 : p[x / 2] >> 4));
    }
  }
  return out;
}

std::vector<std::uint8_t> encode(const DibFrame& f) {
  return encodeRle(f.bits(), f.width(), f.height(), f.bitCount());
}

// Widths 1, 2, 3, 5, 33 and 300 cover one-pixel rows, odd pixel counts that split a byte at 4
// bits, and rows longer than a run fits; our decoder checks frame 0, libavcodec both frames.
TEST(CodecRle, RoundTripsAnyWidthThroughOurDecoderAndLibavcodec) {
  RleCompressor rle;
  for (const int bitCount : {4, 8}) {
    for (const int width : {1, 2, 3, 5, 33, 300}) {
      SCOPED_TRACE(std::to_string(bitCount) + " bits, width " + std::to_string(width));
      const std::vector<DibFrame> frames = {testing::testFrame(width, 7, bitCount, 0),
                                            testing::testFrame(width, 7, bitCount, 1)};
      const auto bytes = encode(frames[0]);
      const auto ours = decodeRle(bytes, width, 7, bitCount);
      ASSERT_TRUE(ours);
      EXPECT_EQ(ours->indices, indicesOf(frames[0]));
      EXPECT_EQ(ours->bytesAfterEnd, 0u);
      const auto theirs = testing::decodeAll(testing::encodeAll(rle, frames, 5000));
      ASSERT_EQ(theirs.frames.size(), 2u);
      EXPECT_EQ(theirs.frames[0], testing::toBgra(frames[0]));
      EXPECT_EQ(theirs.frames[1], testing::toBgra(frames[1]));
    }
  }
}

// At 8 bits, width 4, a row is the run pair (4, y) plus end-of-line (0, 0), 4 bytes, equal to the
// stride; at 4 bits, width 8, the run (8, y * 0x11) does the same; five rows would total
// imageSize, and the encoder must give another length while both decoders still return the
// picture.
TEST(CodecRle, CodingAsLongAsTheRawFrameIsLengthened) {
  // One colour per row: every row codes to 4 bytes, exactly the raw stride of these widths.
  RleCompressor rle;
  for (const auto& [bitCount, width] : {std::pair{8, 4}, std::pair{4, 8}}) {
    SCOPED_TRACE(bitCount);
    DibFrame f(width, 5, bitCount, testing::testPalette(bitCount));
    for (int y = 0; y < 5; ++y) {
      // y * 0x11 puts y in both nibbles, e.g. 0x33 for row 3, so the whole 4-bit row is one
      // colour.
      std::fill(f.scanLine(y), f.scanLine(y) + f.stride(), static_cast<std::uint8_t>(bitCount == 8 ? y : y * 0x11));
    }
    const auto bytes = encode(f);
    EXPECT_NE(bytes.size(), f.imageSize());
    const auto ours = decodeRle(bytes, width, 5, bitCount);
    ASSERT_TRUE(ours);
    EXPECT_EQ(ours->indices, indicesOf(f));
    EXPECT_EQ(ours->bytesAfterEnd, 0u);
    const auto theirs = testing::decodeAll(testing::encodeAll(rle, {f}, 5000));
    ASSERT_EQ(theirs.frames.size(), 1u);
    EXPECT_EQ(theirs.frames[0], testing::toBgra(f));
  }
}

// A 16 x 3 frame must end in the pair 00 01.
TEST(CodecRle, LastRowEndsWithEndOfBitmapAlone) {
  for (const int bitCount : {4, 8}) {
    const auto bytes = encode(testing::testFrame(16, 3, bitCount, 2));
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(bytes[bytes.size() - 2], 0);
    EXPECT_EQ(bytes.back(), 1);
    // No end-of-line right before it: RLE4 readers refuse the extra pair.
    EXPECT_FALSE(bytes[bytes.size() - 4] == 0 && bytes[bytes.size() - 3] == 0);
  }
}

// The format is the 40-byte header followed by four bytes per palette entry, and biClrUsed gives
// that entry count.
TEST(CodecRle, FormatNamesTheRunLengthFormAndCarriesThePalette) {
  RleCompressor rle;
  for (const int bitCount : {4, 8}) {
    const DibFrame f = testing::testFrame(10, 4, bitCount, 0);
    const auto e = testing::encodeAll(rle, {f}, 5000);
    ASSERT_EQ(e.format.size(), 40 + f.colorTable().size() * 4);
    avi::BITMAPINFOHEADER h{};
    std::memcpy(&h, e.format.data(), 40);
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biCompression, bitCount == 8 ? codecs::BI_RLE8 : codecs::BI_RLE4);
    EXPECT_EQ(h.biBitCount, bitCount);
    EXPECT_EQ(h.biClrUsed, f.colorTable().size());
    EXPECT_EQ(0, std::memcmp(e.format.data() + 40, f.colorTable().data(), f.colorTable().size() * 4));
  }
}

// With a key every 2 frames the expected flags are key, repeat, key due, key on the new picture b,
// then repeat: the count restarts from the key at index 3.
TEST(CodecRle, RepeatedPictureCostsTwoBytesUntilAKeyFrameIsDue) {
  RleCompressor rle;
  const DibFrame a = testing::testFrame(40, 30, 8, 0);
  const DibFrame b = testing::testFrame(40, 30, 8, 1);
  const auto e = testing::encodeAll(rle, {a, a, a, b, b}, 5000, 2);
  ASSERT_EQ(e.packets.size(), 5u);
  EXPECT_EQ(e.keys, (std::vector<bool>{true, false, true, true, false}));
  // A repeated picture is coded in two bytes.
  EXPECT_EQ(e.packets[1].size(), 2u);
  EXPECT_GT(e.packets[2].size(), 2u);  // a key frame is due again
  const auto d = testing::decodeAll(e);
  ASSERT_EQ(d.frames.size(), 5u);
  // The decoded two-byte frame must still show a, and the last frame b.
  EXPECT_EQ(d.frames[1], testing::toBgra(a));
  EXPECT_EQ(d.frames[4], testing::toBgra(b));
}

}  // namespace
}  // namespace moravel
