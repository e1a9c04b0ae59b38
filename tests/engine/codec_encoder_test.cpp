// Behaviour of particular encoders that readers and the recording run depend on.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/avi/avi_services.h"
#include "engine/codecs/compressor.h"
#include "tests/engine/codec_test_support.h"

namespace moravel {
namespace {

using codecs::Compressor;
using codecs::CompressorTable;

// Looks the entry up by its four-character code in the shared table and throws with the code in
// the message when none is installed, so a test stops with a readable reason instead of using a
// null pointer.
Compressor& entry(const char* code) {
  Compressor* c = CompressorTable::instance().find(avi::mmioStringToFOURCCA(code));
  if (!c) throw std::runtime_error(std::string("no entry ") + code);
  return *c;
}

// NAL unit types of an Annex B byte stream.
std::vector<int> nalTypes(const std::vector<std::uint8_t>& p) {
  // Collects the low five bits of the byte after each 00 00 01 start code, which is the NAL unit
  // type; for 00 00 00 01 67 the match is found at the second zero and 0x67 & 0x1F gives 7.
  std::vector<int> types;
  // The bound i + 3 < size keeps p[i + 3], the type byte, inside the packet.
  for (std::size_t i = 0; i + 3 < p.size(); ++i) {
    if (p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 1) types.push_back(p[i + 3] & 0x1F);
  }
  return types;
}

// A photograph-like picture: smooth shading with fine grain.
DibFrame smoothFrame(int w, int h, int seed) {
  DibFrame f(w, h, 24);
  std::uint32_t grain = 99u + static_cast<std::uint32_t>(seed);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // A linear congruential step; the seed only shifts the starting state, so each seed gives
      // its own grain.
      grain = grain * 1103515245u + 12345u;
      // Bits 16 to 19 of the state, so g is 0 to 15.
      const int g = static_cast<int>((grain >> 16) & 15);
      std::uint8_t* px = f.scanLine(y) + 3 * x;
      // With g up to 15 and the product between -100 and 100, the value stays within 20 to 235, so
      // the cast never wraps; this channel and the next move with the seed, the third is a fixed
      // ramp.
      px[0] = static_cast<std::uint8_t>(120 + g + 100 * std::sin((x + seed * 40) / 23.0) * std::cos(y / 31.0));
      px[1] = static_cast<std::uint8_t>(120 + g + 90 * std::sin((x + y) / 47.0 + seed));
      // A left-to-right ramp: at width 320 it runs from 0 to 199 before grain.
      px[2] = static_cast<std::uint8_t>((x * 200) / w + g);
    }
  }
  return f;
}

// Frames a, a, b, a: the repeat, the change and the return to a show whether packets stay in order
// and how little a repeat costs.
TEST(CodecEncoder, H264IsAnnexBInOrderAndARepeatCostsAlmostNothing) {
  const DibFrame a = smoothFrame(320, 240, 0);
  const DibFrame b = smoothFrame(320, 240, 3);
  const auto e = testing::encodeAll(entry("H264"), {a, a, b, a}, 5000);
  ASSERT_EQ(e.packets.size(), 4u);  // one packet for every frame, straight away
  ASSERT_GE(e.packets[0].size(), 4u);
  // The first packet opens with zero bytes, as a long start code does.
  EXPECT_EQ(std::vector<std::uint8_t>(e.packets[0].begin(), e.packets[0].begin() + 3),
            (std::vector<std::uint8_t>{0, 0, 0}));
  const auto types = nalTypes(e.packets[0]);
  EXPECT_NE(std::find(types.begin(), types.end(), 7), types.end()) << "no sequence parameter set";
  EXPECT_NE(std::find(types.begin(), types.end(), 8), types.end()) << "no picture parameter set";
  EXPECT_TRUE(e.keys[0]);
  EXPECT_FALSE(e.keys[1]);
  // The repeated frame must be under a fiftieth of the key frame's size.
  EXPECT_LT(e.packets[1].size() * 50, e.packets[0].size());
  // Decoded in the order sent: each frame is closest to its own input.
  const auto d = testing::decodeAll(e);
  ASSERT_EQ(d.frames.size(), 4u);
  const auto pa = testing::toBgra(a), pb = testing::toBgra(b);
  // Frame 2 must look more like b than a, and frame 3 more like a than b; a delayed or reordered
  // output would swap them.
  EXPECT_GT(testing::psnr(pb, d.frames[2]), testing::psnr(pa, d.frames[2]));
  EXPECT_GT(testing::psnr(pa, d.frames[3]), testing::psnr(pb, d.frames[3]));
}

// With a key frame every 3 frames, 7 frames give keys at 0, 3 and 6 for each listed code.
TEST(CodecEncoder, KeyFramesFollowTheIntervalAndARequest) {
  for (const char* code : {"H264", "FMP4", "ZMBV", "FFV1"}) {
    SCOPED_TRACE(code);
    std::vector<DibFrame> frames;
    for (int i = 0; i < 7; ++i) {
      // The same picture with a small patch moving: no scene cut for the encoder to find.
      frames.push_back(testing::testFrame(64, 48, 24, 0));
      // Rows 20 to 23 get 12 bytes of 200 starting at byte i * 12; at 24 bits that is a 4-pixel
      // patch moving 4 pixels per frame, ending at byte 84 of a 192-byte row.
      for (int y = 0; y < 4; ++y) std::fill_n(frames.back().scanLine(20 + y) + i * 12, 12, std::uint8_t{200});
    }
    const auto e = testing::encodeAll(entry(code), frames, 5000, 3);
    EXPECT_EQ(e.keys, (std::vector<bool>{true, false, false, true, false, false, true}));
  }
  codecs::EncoderParams p;
  const DibFrame f = testing::testFrame(64, 48, 24, 0);
  p.input = f.header();
  // An interval of 100 puts no scheduled key at frame 1, so the key reported for the second call
  // can only come from its request flag.
  p.keyFrameEvery = 100;
  avi::HRESULT err = 0;
  auto enc = entry("H264").open(p, err);
  ASSERT_TRUE(enc);
  std::vector<std::uint8_t> out;
  bool key = false;
  ASSERT_EQ(enc->encode(f.bits(), f.imageSize(), false, out, key), 0);
  ASSERT_EQ(enc->encode(f.bits(), f.imageSize(), true, out, key), 0);
  EXPECT_TRUE(key);
}

// The header's biSize must count the codec data after the first 40 bytes, so a reader finds that
// data by biSize.
TEST(CodecEncoder, CodecDataFollowsTheHeader) {
  for (const char* code : {"FFV1", "HFYU"}) {
    SCOPED_TRACE(code);
    const auto e = testing::encodeAll(entry(code), {testing::testFrame(32, 16, 24, 0)}, 5000);
    avi::BITMAPINFOHEADER h{};
    std::memcpy(&h, e.format.data(), 40);
    EXPECT_GT(e.format.size(), 40u);
    EXPECT_EQ(h.biSize, e.format.size());
    EXPECT_EQ(h.biCompression, entry(code).code());
    EXPECT_EQ(h.biWidth, 32);
    EXPECT_EQ(h.biHeight, 16);
  }
}

// MJPG must refuse an 8-bit input with AVIERR_BADFORMAT and H264 must refuse a width of 63; err is
// not reset between the calls, so only the null result is checked for H264.
TEST(CodecEncoder, RefusesFramesItWasNotOpenedFor) {
  Compressor& mjpg = entry("MJPG");
  codecs::EncoderParams p;
  p.input = testing::testFrame(64, 48, 8, 0).header();
  avi::HRESULT err = 0;
  EXPECT_EQ(mjpg.open(p, err), nullptr);
  EXPECT_EQ(err, avi::AVIERR_BADFORMAT);
  p.input = testing::testFrame(63, 48, 24, 0).header();
  EXPECT_EQ(entry("H264").open(p, err), nullptr);
  p.input = testing::testFrame(64, 48, 24, 0).header();
  auto enc = mjpg.open(p, err);
  ASSERT_TRUE(enc);
  // One byte short of biSizeImage, so encode must answer AVIERR_BADSIZE.
  std::vector<std::uint8_t> frame(p.input.biSizeImage - 1), out;
  bool key = false;
  EXPECT_EQ(enc->encode(frame.data(), frame.size(), false, out, key), avi::AVIERR_BADSIZE);
}

}  // namespace
}  // namespace moravel
