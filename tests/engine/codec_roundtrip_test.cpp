// Every installed compressor, at every depth it accepts: what it makes decodes in
// libavcodec to the same number of frames and the same size, lossless entries give back the
// exact pixels, lossy ones stay within their PSNR floor, and more quality never costs PSNR.
#include <gtest/gtest.h>

#include "engine/codecs/compressor.h"
#include "tests/engine/codec_test_support.h"

namespace moravel {
namespace {

using codecs::Compressor;
using codecs::CompressorTable;
using testing::decodeAll;
using testing::encodeAll;
using testing::psnr;
using testing::testFrame;
using testing::toBgra;

std::string codeText(const Compressor& c) {
  const avi::FOURCC v = c.code();
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
          static_cast<char>(v >> 24)};
}

std::vector<DibFrame> frames(int w, int h, int bitCount, int count) {
  std::vector<DibFrame> list;
  for (int i = 0; i < count; ++i) list.push_back(testFrame(w, h, bitCount, i));
  return list;
}

// The lowest PSNR over the frames of one round trip; -1 when decoding failed.
double worstPsnr(Compressor& c, const std::vector<DibFrame>& input, std::int32_t quality) {
  const auto decoded = decodeAll(encodeAll(c, input, quality));
  if (decoded.frames.size() != input.size()) return -1;
  double worst = 99;
  for (std::size_t i = 0; i < input.size(); ++i) {
    worst = std::min(worst, psnr(toBgra(input[i]), decoded.frames[i]));
  }
  return worst;
}

TEST(CodecRoundTrip, EveryEntryAndDepthDecodesInLibavcodec) {
  const auto& table = CompressorTable::instance();
  ASSERT_GT(table.size(), 0u);
  for (std::size_t i = 0; i < table.size(); ++i) {
    Compressor& c = *table.at(i);
    const std::string code = codeText(c);
    for (const int depth : {1, 4, 8, 24, 32}) {
      const auto input = frames(64, 48, depth, 4);
      if (!c.accepts(input[0].header())) continue;
      SCOPED_TRACE(code + " at " + std::to_string(depth) + " bits");
      const double worst = worstPsnr(c, input, 5000);
      std::printf("%s %d bits: PSNR %.2f\n", code.c_str(), depth, worst);
      const auto expected = testing::codecExpectations().find(code);
      ASSERT_NE(expected, testing::codecExpectations().end()) << "no expectation for " << code;
      if (expected->second.psnrFloor == 0) {
        EXPECT_EQ(worst, 99) << "lossless entry changed pixels";
      } else {
        EXPECT_GE(worst, expected->second.psnrFloor);
      }
    }
  }
}

TEST(CodecRoundTrip, MoreQualityNeverLowersPsnr) {
  const auto& table = CompressorTable::instance();
  for (std::size_t i = 0; i < table.size(); ++i) {
    Compressor& c = *table.at(i);
    const std::string code = codeText(c);
    const auto expected = testing::codecExpectations().find(code);
    if (expected == testing::codecExpectations().end() || expected->second.psnrFloor == 0) continue;
    SCOPED_TRACE(code);
    const auto input = frames(64, 48, 24, 2);
    double previous = 0;
    for (const std::int32_t quality : {0, 2000, 4000, 6000, 8000, 9000, 10000}) {
      const double value = worstPsnr(c, input, quality);
      EXPECT_GE(value, previous) << "at quality " << quality;
      previous = value;
    }
  }
}

}  // namespace
}  // namespace moravel
