// Soundtrack fades from the command line: the sound's first and last samples ramp as asked,
// the fade-out ends on the video's last frame, and a soundtrack longer than the video ends
// with it, in every kind of file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/cli/recorder_helpers.h"
#include "tests/support/test_paths.h"

namespace moravel {
namespace {

using namespace clitest;

constexpr int kRate = 48000;
// 20 ms: twenty whole periods of the 1 kHz tone.
constexpr int kWindow = kRate / 50;

std::string toneWav(const std::string& path, double seconds) {
  const ProcessResult r = testing::runProcess({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                               "sine=frequency=1000:sample_rate=48000:duration=" + std::to_string(seconds),
                                               "-c:a", "pcm_s16le", path});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return path;
}

// The sound of a file as mono 16-bit samples at 48 kHz.
std::vector<double> decodedSound(const std::string& path) {
  const ProcessResult r = testing::runProcess(
      {"ffmpeg", "-v", "error", "-i", path, "-map", "0:a:0", "-ac", "1", "-ar", "48000", "-f", "s16le", "-"});
  std::vector<double> samples;
  EXPECT_EQ(r.exitCode, 0) << r.err;
  for (std::size_t i = 0; i + 1 < r.out.size(); i += 2) {
    const auto value = static_cast<std::int16_t>(static_cast<std::uint8_t>(r.out[i]) |
                                                 (static_cast<std::uint8_t>(r.out[i + 1]) << 8));
    samples.push_back(value);
  }
  return samples;
}

// The tone's amplitude over 20 ms windows (root mean square x sqrt 2).
std::vector<double> envelopeOf(const std::vector<double>& samples) {
  std::vector<double> envelope;
  for (std::size_t at = 0; at + kWindow <= samples.size(); at += kWindow) {
    double sum = 0;
    for (std::size_t i = at; i < at + kWindow; ++i) sum += samples[i] * samples[i];
    envelope.push_back(std::sqrt(2 * sum / kWindow));
  }
  return envelope;
}

double durationOf(const testing::StreamFacts* stream) { return stream ? std::atof(stream->at("duration").c_str()) : -1; }

// Two pictures of 1 s (or three of 700 ms at 24 frames a second with a crossfade, a length
// that is no whole number of milliseconds a frame), a 5 s tone, a 400 ms fade-in and a 600 ms
// fade-out.
TEST(RecorderFades, SoundRampsInAndOutAndEndsWithTheVideo) {
  const std::string dir = testing::scratchDir("cli_fades");
  const std::string red = solidPicture(dir + "/red.bmp", "red", 32, 24);
  const std::string tone = toneWav(dir + "/tone.wav", 5.0);
  const struct {
    const char* name;
    std::vector<std::string> extra;
    double level;  // how far the envelope may stray, as a part of the full tone
  } files[] = {
      {"clip.avi", {}, 0.02},
      {"scratch.avi", {"--scratch"}, 0.02},
      {"fps24.avi", {"-t", "700", "--transition", "crossfade", "--fps", "24"}, 0.02},
      {"clip.mkv", {}, 0.02},
      {"clip.mp4", {}, 0.05},
      {"clip.webm", {}, 0.05},
  };
  for (const auto& file : files) {
    SCOPED_TRACE(file.name);
    const std::string out = dir + "/" + file.name;
    const bool three = !file.extra.empty() && file.extra[0] == "-t";
    std::vector<std::string> args = {"-o", out, "-W", "32", "-H", "24", "-s", tone, "--fade-in", "400",
                                     "--fade-out", "600"};
    args.insert(args.end(), file.extra.begin(), file.extra.end());
    args.insert(args.end(), {red, red});
    if (three) args.push_back(red);
    const ProcessResult r = record(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;

    // 2 s, or 2.1 s as 50 frames at 24 a second.
    const double expectedVideo = three ? 50.0 / 24 : 2.0;
    const auto streams = testing::probeStreams(out);
    const auto* video = streamOf(streams, "video");
    ASSERT_NE(video, nullptr);
    // Matroska keeps no length per stream.
    if (video->at("duration") != "N/A") {
      EXPECT_NEAR(durationOf(video), expectedVideo, 0.001);
    }
    const std::vector<double> sound = decodedSound(out);
    // The encoders of MP4 and WebM end on a whole block of samples.
    EXPECT_NEAR(static_cast<double>(sound.size()) / kRate, expectedVideo, 0.025);
    if (std::string(file.name).ends_with(".avi")) {
      EXPECT_EQ(sound.size(), static_cast<std::size_t>(std::lround(expectedVideo * kRate)));
    }

    const std::vector<double> envelope = envelopeOf(sound);
    ASSERT_GE(envelope.size(), 80u);
    const double full = envelope[envelope.size() / 2];
    ASSERT_GT(full, 1000);
    const double endSeconds = expectedVideo;
    // Compare the windows that lie wholly within the decoded sound, away from the codec's
    // edges, with the straight ramps at their middles.
    for (std::size_t w = 1; w + 2 < envelope.size(); ++w) {
      const double middle = (w + 0.5) / 50;
      double gain = std::min(1.0, middle / 0.4) * std::min(1.0, (endSeconds - middle) / 0.6);
      gain = std::max(0.0, gain);
      EXPECT_NEAR(envelope[w] / full, gain, file.level) << "window at " << middle << " s";
    }
  }
}

// A soundtrack shorter than the video fades out at its own end.
TEST(RecorderFades, ShortSoundFadesOutAtItsEnd) {
  const std::string dir = testing::scratchDir("cli_fades_short");
  const std::string red = solidPicture(dir + "/red.bmp", "red", 32, 24);
  const std::string tone = toneWav(dir + "/tone.wav", 1.0);
  const std::string out = dir + "/short.avi";
  const ProcessResult r = record({"-o", out, "-W", "32", "-H", "24", "-s", tone, "--fade-out", "500", red, red, red});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<double> sound = decodedSound(out);
  EXPECT_EQ(sound.size(), std::size_t{kRate});
  const std::vector<double> envelope = envelopeOf(sound);
  ASSERT_EQ(envelope.size(), 50u);
  EXPECT_NEAR(envelope[10] / envelope[20], 1.0, 0.02);
  EXPECT_NEAR(envelope[37] / envelope[20], (1.0 - 0.75) / 0.5, 0.02);  // the window 0.74..0.76 s
  EXPECT_LT(envelope[49] / envelope[20], 0.03);
}

TEST(RecorderFades, UsageErrors) {
  const std::string dir = testing::scratchDir("cli_fades_usage");
  const std::string picture = solidPicture(dir + "/red.bmp", "red", 16, 16);
  for (const char* option : {"--fade-in", "--fade-out"}) {
    const ProcessResult r = record({"-o", dir + "/out.avi", option, "-5", picture});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find(std::string(option) + " must be 0 to"), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace moravel
