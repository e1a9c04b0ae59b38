// Files that grow past the size of one RIFF part continue as OpenDML (AVI 2.0). The part
// size is made small here so that such files stay small.
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "engine/avi/avi_services.h"
#include "engine/avi/avi_writer.h"
#include "tests/engine/avi_test_media.h"
#include "tests/support/ffmpeg_oracle.h"
#include "tests/support/gstreamer_oracle.h"
#include "tests/support/test_paths.h"

namespace moravel::avi {
namespace {

using namespace testmedia;

// Form types of the top-level RIFF chunks of a file, and the top-level chunk ids inside each.
struct Part {
  std::string form;
  std::vector<std::string> chunks;
};

std::vector<Part> riffParts(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto u32 = [&](std::size_t at) {
    return static_cast<std::uint64_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16)) |
           (static_cast<std::uint64_t>(b[at + 3]) << 24);
  };
  const auto text = [&](std::size_t at) { return std::string(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at) + 4); };
  std::vector<Part> parts;
  for (std::size_t at = 0; at + 12 <= b.size();) {
    const std::uint64_t size = u32(at + 4);
    if (text(at) != "RIFF" || at + 8 + size > b.size()) break;
    Part p{text(at + 8), {}};
    for (std::size_t c = at + 12; c + 8 <= at + 8 + size;) {
      const std::uint64_t cs = u32(c + 4);
      p.chunks.push_back(text(c) == "LIST" ? text(c + 8) : text(c));
      c += 8 + cs + (cs & 1);
    }
    parts.push_back(p);
    at += 8 + size + (size & 1);
  }
  return parts;
}

class OpenDml : public ::testing::Test {
 protected:
  void SetUp() override { setRiffPartLimit(256 * 1024); }
  void TearDown() override { setRiffPartLimit(0); }
  std::string dir_ = testing::scratchDir("avi_opendml");
};

TEST_F(OpenDml, ALongRecordingContinuesInFurtherPartsAndStaysCompleteAndReadable) {
  const std::string path = dir_ + "/long.avi";
  std::vector<DibFrame> frames;
  for (int i = 0; i < 90; ++i) frames.push_back(patternFrame(64, 48, 32, i));  // 12 KB each
  const WAVEFORMATEX w = pcmFormat(1, 8000, 16);
  const auto sound = soundBytes(16000 * 9);  // 9 s, after the video as the merge writes it
  {
    PAVIFILE f = nullptr;
    ASSERT_EQ(AVIFileOpenA(&f, path, OF_CREATE | OF_WRITE), 0);
    AVIStreamRelease(addVideo(f, frames, 100));
    PAVISTREAM a = nullptr;
    ASSERT_EQ(AVIFileCreateStreamA(f, &a, audioInfo(w)), 0);
    ASSERT_EQ(AVIStreamSetFormat(a, 0, &w, 16), 0);
    ASSERT_EQ(AVIStreamWrite(a, 0, static_cast<std::int32_t>(sound.size() / 2), sound.data(),
                             static_cast<std::int32_t>(sound.size()), 0, nullptr, nullptr), 0);
    AVIStreamRelease(a);
    ASSERT_EQ(AVIFileEndWriting(f), 0);
    AVIFileRelease(f);
  }
  const auto parts = riffParts(path);
  ASSERT_GE(parts.size(), 4u);
  EXPECT_EQ(parts[0].form, "AVI ");
  for (std::size_t i = 1; i < parts.size(); ++i) {
    EXPECT_EQ(parts[i].form, "AVIX");
    EXPECT_EQ(parts[i].chunks, std::vector<std::string>{"movi"}) << "no legacy index after the first part";
  }
  EXPECT_EQ(parts[0].chunks, (std::vector<std::string>{"hdrl", "JUNK", "movi", "idx1"}));

  // ffmpeg finds every frame and every sample, in every part, through the OpenDML indexes.
  const auto streams = testing::probeStreams(path);
  ASSERT_EQ(streams.size(), 2u);
  EXPECT_EQ(streams[0].at("nb_frames"), "90");
  EXPECT_EQ(streams[0].at("nb_read_frames"), "90");
  const auto decoded = testing::decodeVideoFrames(path, "rgb24", 64, 48);
  ASSERT_EQ(decoded.size(), frames.size());
  for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(decoded[i], rgb24Of(frames[i])) << "frame " << i;
  EXPECT_EQ(testing::decodeAudio(path, "s16le"), sound);
  const auto log = testing::runProcess({"ffmpeg", "-v", "warning", "-i", path, "-f", "null", "-"});
  EXPECT_EQ(log.exitCode, 0);
  EXPECT_EQ(log.err.find("rror"), std::string::npos) << log.err;

  // So does GStreamer's demuxer, a reader of its own.
  const testing::GstVideo gst = testing::gstreamerDecodeVideo(path);
  ASSERT_TRUE(gst.clean) << gst.log;
  ASSERT_EQ(gst.frames.size(), frames.size());
  for (std::size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(testing::bgraToRgb24(gst.frames[i]), rgb24Of(frames[i])) << "frame " << i;
  }

  // Our own reader walks all parts too.
  const Opened video = openStream(path, streamtypeVIDEO);
  ASSERT_EQ(video.result, 0);
  ASSERT_EQ(AVIStreamLength(video.stream.get()), 90);
  EXPECT_EQ(readSample(video.stream.get(), 89),
            std::vector<std::uint8_t>(frames[89].bits(), frames[89].bits() + frames[89].imageSize()));
  const Opened audio = openStream(path, streamtypeAUDIO);
  ASSERT_EQ(audio.result, 0);
  EXPECT_EQ(AVIStreamLength(audio.stream.get()), static_cast<std::int32_t>(sound.size() / 2));
}

}  // namespace
}  // namespace moravel::avi
