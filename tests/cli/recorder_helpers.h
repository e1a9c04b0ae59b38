// Running the recorder from tests, and the small media it records.
#pragma once

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "job/run/partial_target.h"
#include "tests/support/ffmpeg_oracle.h"

namespace moravel::clitest {

using testing::ProcessResult;

inline const std::string kRecorder = std::string(MORAVEL_BINARY_DIR) + "/moravel-record";

inline ProcessResult record(std::vector<std::string> args) {
  args.insert(args.begin(), kRecorder);
  return testing::runProcess(args);
}

// A picture of one colour made by ffmpeg (BMP or JPEG by the extension), drawn in RGB so that
// a bitmap holds the colour exactly.
inline std::string solidPicture(const std::string& path, const std::string& color, int width, int height) {
  const ProcessResult r = testing::runProcess({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                               "color=c=" + color + ":s=" + std::to_string(width) + "x" +
                                                   std::to_string(height) + ",format=bgr24",
                                               "-frames:v", "1", path});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return path;
}

inline std::string sineWav(const std::string& path, int rate, double seconds) {
  const ProcessResult r = testing::runProcess({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                               "sine=frequency=500:sample_rate=" + std::to_string(rate) +
                                                   ":duration=" + std::to_string(seconds),
                                               "-c:a", "pcm_s16le", path});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return path;
}

inline void spit(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

inline std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline const testing::StreamFacts* streamOf(const std::vector<testing::StreamFacts>& streams, const std::string& type) {
  for (const auto& s : streams) {
    if (s.at("codec_type") == type) return &s;
  }
  return nullptr;
}

// The RGB of the pixel at (x, y) of an rgb24 frame.
inline std::array<int, 3> rgbAt(const std::vector<std::uint8_t>& frame, int width, int x, int y) {
  const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 3;
  return {frame[at], frame[at + 1], frame[at + 2]};
}

// The lines of --list-compressors for a frame format; empty when the recorder fails.
inline std::vector<std::string> compressorList(const std::string& width, const std::string& height,
                                               const std::string& depth) {
  const ProcessResult list = record({"--list-compressors", "-W", width, "-H", height, "-d", depth});
  EXPECT_EQ(list.exitCode, 0) << list.err;
  std::vector<std::string> entries;
  std::istringstream lines(list.out);
  for (std::string line; std::getline(lines, line);) entries.push_back(line);
  return entries;
}

// Records red, lime and blue pictures (two sizes) into 64x48 frames at 4 per second with a
// one-second tone, adding extra arguments, and checks what ffmpeg decodes: size, rate, frame
// count, the colours of every frame, the samples of the tone, and that nothing is left
// beside the output.
inline void expectColourVideoWithSound(const std::string& dir, const std::vector<std::string>& extra) {
  const std::vector<std::string> pictures = {solidPicture(dir + "/red.bmp", "red", 96, 72),
                                             solidPicture(dir + "/lime.bmp", "lime", 40, 30),
                                             solidPicture(dir + "/blue.bmp", "blue", 96, 72)};
  const std::string wav = sineWav(dir + "/tone.wav", 22050, 1.0);
  const std::string out = dir + "/out.avi";
  std::vector<std::string> args = {"-o", out, "-W", "64", "-H", "48", "-t", "250", "-s", wav};
  args.insert(args.end(), extra.begin(), extra.end());
  args.insert(args.end(), pictures.begin(), pictures.end());
  const ProcessResult r = record(args);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");  // no terminal: quiet
  EXPECT_EQ(r.out, "");

  const auto streams = testing::probeStreams(out);
  const auto* video = streamOf(streams, "video");
  const auto* audio = streamOf(streams, "audio");
  ASSERT_NE(video, nullptr);
  ASSERT_NE(audio, nullptr);
  EXPECT_EQ(video->at("width"), "64");
  EXPECT_EQ(video->at("height"), "48");
  EXPECT_EQ(video->at("r_frame_rate"), "4/1");
  EXPECT_EQ(video->at("nb_read_frames"), "3");
  EXPECT_EQ(audio->at("sample_rate"), "22050");
  EXPECT_EQ(audio->at("channels"), "1");

  const auto frames = testing::decodeVideoFrames(out, "rgb24", 64, 48);
  ASSERT_EQ(frames.size(), 3u);
  const std::array<std::array<int, 3>, 3> expected = {{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}};
  for (std::size_t i = 0; i < 3; ++i) {
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{63, 47}, std::pair{32, 24}}) {
      EXPECT_EQ(rgbAt(frames[i], 64, x, y), expected[i]) << "frame " << i << " at " << x << "," << y;
    }
  }
  EXPECT_EQ(testing::decodeAudio(out, "s16le"), testing::decodeAudio(wav, "s16le"));
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    EXPECT_FALSE(run::parseTemporaryFileName(name).has_value()) << "left behind: " << name;
  }
}

}  // namespace moravel::clitest
