// Recording through every installed compressor at every depth it accepts, on the fly and
// through the scratch file's save step: ffmpeg reads the file back with the right codec,
// frame count, rate and size; lossless entries give back every pixel, lossy ones stay within
// their PSNR floor.
#include <gtest/gtest.h>

#include <set>

#include "engine/avi/avi_services.h"
#include "engine/codecs/compressor.h"
#include "engine/composer/avi_composer.h"
#include "tests/engine/codec_test_support.h"
#include "tests/support/ffmpeg_oracle.h"
#include "tests/support/test_paths.h"

namespace moravel {
namespace {

TPixelFormat formatOf(int bits) {
  switch (bits) {
    case 1: return TPixelFormat::pf1bit;
    case 4: return TPixelFormat::pf4bit;
    case 8: return TPixelFormat::pf8bit;
    case 32: return TPixelFormat::pf32bit;
    default: return TPixelFormat::pf24bit;
  }
}

TEST(CompressorRecording, EveryEntryDepthAndModeDecodesInFfmpeg) {
  constexpr int kWidth = 64, kHeight = 48, kFrames = 3;
  const auto& table = codecs::CompressorTable::instance();
  const std::string dir = testing::scratchDir("CompressorRecording");
  std::set<std::string> recorded;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const std::string code = TAviComposer::FourCCToText(table.at(i)->code());
    const auto expected = testing::codecExpectations().find(code);
    ASSERT_NE(expected, testing::codecExpectations().end()) << "no expectation for " << code;
    for (const int bits : {1, 4, 8, 24, 32}) {
      for (const bool onTheFly : {true, false}) {
        TAviComposer writer;
        writer.Width = kWidth;
        writer.Height = kHeight;
        writer.FrameTime = 200;
        writer.OnTheFlyMode = onTheFly;
        writer.setPixelFormat(formatOf(bits));
        try {
          writer.SelectCompressor(code);
        } catch (const EngineError&) {
          continue;  // does not take this depth
        }
        SCOPED_TRACE(code + " at " + std::to_string(bits) + " bits, " + (onTheFly ? "on the fly" : "save step"));
        writer.filename = dir + "/" + code + std::to_string(bits) + (onTheFly ? "f" : "s") + ".avi";
        writer.ScratchFileName = dir + "/scratch.avi";
        std::vector<DibFrame> frames;
        writer.BeginVideo();
        for (int f = 0; f < kFrames; ++f) {
          frames.push_back(testing::testFrame(kWidth, kHeight, bits, f));
          writer.AddBitmapFrame(frames.back(), true);
        }
        writer.EndVideo();
        writer.WriteOutput();
        recorded.insert(code);

        const auto streams = testing::probeStreams(writer.filename);
        ASSERT_EQ(streams.size(), 1u);
        EXPECT_EQ(streams[0].at("codec_name"), expected->second.codecName);
        EXPECT_EQ(streams[0].at("width"), std::to_string(kWidth));
        EXPECT_EQ(streams[0].at("height"), std::to_string(kHeight));
        EXPECT_EQ(streams[0].at("r_frame_rate"), "5/1");
        EXPECT_EQ(streams[0].at("nb_read_frames"), std::to_string(kFrames));
        const auto decoded = testing::decodeVideoFrames(writer.filename, "bgra", kWidth, kHeight);
        ASSERT_EQ(decoded.size(), static_cast<std::size_t>(kFrames));
        for (int f = 0; f < kFrames; ++f) {
          const auto& got = decoded[static_cast<std::size_t>(f)];
          const auto want = testing::toBgra(frames[static_cast<std::size_t>(f)]);
          if (expected->second.psnrFloor == 0) {
            EXPECT_EQ(testing::psnr(want, got), 99) << "frame " << f << " changed";
          } else {
            EXPECT_GE(testing::psnr(want, got), expected->second.psnrFloor) << "frame " << f;
          }
        }
      }
    }
  }
  EXPECT_EQ(recorded.size(), table.size()) << "an entry took no depth at all";
}

}  // namespace
}  // namespace moravel
