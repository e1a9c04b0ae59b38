// Recording through every installed compressor at every depth it accepts, on the fly and
// through the scratch file's save step: ffmpeg reads the file back with the right codec,
// frame count, rate and size; lossless entries give back every pixel, lossy ones stay within
// their PSNR floor. GStreamer, a second reader with its own AVI demuxer, must agree, except
// where it is known to lack a decoder or to decode otherwise.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>

#include "engine/avi/avi_services.h"
#include "engine/codecs/compressor.h"
#include "engine/composer/avi_composer.h"
#include "tests/engine/codec_test_support.h"
#include "tests/support/ffmpeg_oracle.h"
#include "tests/support/gstreamer_oracle.h"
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

// Where GStreamer parts from FFmpeg on our files: it decodes 4-bit run-length frames to
// other pixels than were written, which FFmpeg gives back exactly.
enum class GstreamerGap { none, otherPixels };
GstreamerGap gstreamerGap(const std::string& code, int bits) {
  static const std::map<std::pair<std::string, int>, GstreamerGap> gaps = {
      {{"MRLE", 4}, GstreamerGap::otherPixels},
  };
  const auto found = gaps.find({code, bits});
  return found == gaps.end() ? GstreamerGap::none : found->second;
}

// GStreamer reads the file as FFmpeg does: frame count, size, rate, and every frame as close
// to the one written (or, where it is known to differ, not close).
void expectGstreamerAgrees(const std::string& path, const std::vector<DibFrame>& frames, int width, int height,
                           double psnrFloor, GstreamerGap gap) {
  const testing::GstVideo video = testing::gstreamerDecodeVideo(path);
  ASSERT_TRUE(video.clean) << video.log;
  EXPECT_EQ(video.width, width);
  EXPECT_EQ(video.height, height);
  EXPECT_EQ(video.frameRate, "5/1");
  ASSERT_EQ(video.frames.size(), frames.size());
  for (std::size_t f = 0; f < frames.size(); ++f) {
    const double p = testing::psnr(testing::toBgra(frames[f]), video.frames[f]);
    if (gap == GstreamerGap::otherPixels) {
      EXPECT_LT(p, 20) << "frame " << f << " now decodes alike: the gap has closed";
    } else {
      EXPECT_GE(p, psnrFloor == 0 ? 99 : psnrFloor) << "frame " << f;
    }
  }
}

TEST(CompressorRecording, EveryEntryDepthAndModeDecodesInFfmpegAndGstreamer) {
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
        expectGstreamerAgrees(writer.filename, frames, kWidth, kHeight, expected->second.psnrFloor,
                              gstreamerGap(code, bits));
      }
    }
  }
  EXPECT_EQ(recorded.size(), table.size()) << "an entry took no depth at all";
}

}  // namespace
}  // namespace moravel
