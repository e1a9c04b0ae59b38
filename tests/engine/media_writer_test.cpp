// MP4, WebM and Matroska files from the media writer, judged by FFmpeg and GStreamer: the
// codec each kind carries, every picture lasting the frame time to the millisecond, the
// pixels, the sound from the first picture on, a file ended early, odd sizes, and a file
// written only through the descriptor its creator made.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/avi/reserved_outputs.h"
#include "engine/base/engine_error.h"
#include "engine/container/media_writer.h"
#include "tests/support/ffmpeg_oracle.h"
#include "tests/support/gstreamer_oracle.h"
#include "tests/support/test_paths.h"

namespace moravel {
namespace {

namespace fs = std::filesystem;

// Each pixel is written blue, green, red, because DIB frames keep blue first; a 32-bit pixel's
// fourth byte is set to zero. Rows start at multiples of the stride, so any padding past the last
// pixel of a row is left as the frame had it.
DibFrame solidFrame(int width, int height, int bits, std::array<std::uint8_t, 3> rgb) {
  DibFrame frame(width, height, bits);
  const int bytes = bits / 8;
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = frame.bits() + static_cast<std::size_t>(y) * frame.stride();
    for (int x = 0; x < width; ++x) {
      row[x * bytes] = rgb[2];
      row[x * bytes + 1] = rgb[1];
      row[x * bytes + 2] = rgb[0];
      if (bytes == 4) row[x * bytes + 3] = 0;
    }
  }
  return frame;
}

// Writes a 440 Hz tone as 16-bit PCM WAV using ffmpeg's lavfi source. A failed run is only
// recorded by EXPECT_EQ, so the path is returned anyway and the test carries on to fail later.
std::string sine(const std::string& path, int rate, double seconds) {
  const testing::ProcessResult r = testing::runProcess(
      {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
       "sine=frequency=440:sample_rate=" + std::to_string(rate) + ":duration=" + std::to_string(seconds), "-c:a",
       "pcm_s16le", path});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return path;
}

// Reads the whole file as raw bytes; a missing file gives an empty string.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Reads one probed fact as seconds. at() throws when the key is absent, and atof turns text that
// is not a number into 0.
double seconds(const testing::StreamFacts& facts, const std::string& key) { return std::atof(facts.at(key).c_str()); }

// Copies the bytes into 16-bit samples in host order. An odd trailing byte is dropped because the
// size is halved with rounding down; memcpy sidesteps the alignment of the byte buffer.
std::vector<std::int16_t> samples(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::int16_t> s(bytes.size() / 2);
  std::memcpy(s.data(), bytes.data(), s.size() * 2);
  return s;
}

// One RGB colour per picture, each strong in a different channel, so that a swapped or missing
// frame shows at the centre pixel.
const std::array<std::array<std::uint8_t, 3>, 3> kColours = {{{200, 30, 30}, {30, 200, 30}, {30, 30, 200}}};

struct Case {
  const char* file;
  const char* code;  // empty: the kind's default
  const char* codecName;
  const char* formatName;
  // FFV1 is lossless and must match exactly; the lossy codecs may drift by up to 12 levels.
  int tolerance;     // levels a decoded pixel may be off
};

// Three pictures of 250 ms give 0.75 s of video, so the one-second tone sets the file's length.
TEST(MediaWriter, EachKindCarriesItsCodecsPicturesAndSoundExactlyTimed) {
  const std::string dir = testing::scratchDir("media_writer");
  const std::string wav = sine(dir + "/tone.wav", 22050, 1.0);
  const auto source = samples(testing::decodeAudio(wav, "s16le"));
  // The format name is ffprobe's demuxer list, matched as a substring of its output.
  for (const Case c : {Case{"a.mp4", "", "h264", "mov,mp4,m4a,3gp,3g2,mj2", 12},
                       Case{"b.m4v", "HEVC", "hevc", "mov,mp4,m4a,3gp,3g2,mj2", 12},
                       Case{"c.webm", "", "vp9", "matroska,webm", 12},
                       Case{"d.mkv", "", "h264", "matroska,webm", 12},
                       Case{"e.mkv", "FFV1", "ffv1", "matroska,webm", 0},
                       Case{"f.mkv", "mjpg", "mjpeg", "matroska,webm", 12}}) {
    SCOPED_TRACE(c.file);
    const std::string out = dir + "/" + c.file;
    MediaSettings settings;
    settings.width = 320;
    settings.height = 240;
    settings.frameTimeMs = 250;
    settings.videoCode = c.code;
    settings.quality = 9000;
    settings.soundtrack = wav;
    {
      MediaWriter writer(*containerForFile(out), out, settings);
      // The frames are 32, 24 and 32 bits deep, so one file has to take both depths.
      for (int i = 0; i < 3; ++i) writer.addFrame(solidFrame(320, 240, i == 1 ? 24 : 32, kColours[i]));
      writer.finish(true);
      EXPECT_EQ(writer.framesWritten(), 3);
    }
    const auto streams = testing::probeStreams(out);
    ASSERT_EQ(streams.size(), 2u);
    // The order of the streams is not assumed; each is picked by its codec type.
    const testing::StreamFacts& video = streams[0].at("codec_type") == "video" ? streams[0] : streams[1];
    const testing::StreamFacts& audio = streams[0].at("codec_type") == "video" ? streams[1] : streams[0];
    EXPECT_EQ(video.at("codec_name"), c.codecName);
    EXPECT_EQ(video.at("nb_read_frames"), "3");
    EXPECT_EQ(video.at("width"), "320");
    const testing::ProcessResult format = testing::runProcess(
        {"ffprobe", "-v", "error", "-show_entries", "format=format_name,duration", "-of", "default=nw=1", out});
    EXPECT_NE(format.out.find(std::string("format_name=") + c.formatName), std::string::npos) << format.out;
    // The file lasts as long as the longer of the two: the second of sound.
    const double duration = std::atof(format.out.substr(format.out.find("duration=") + 9).c_str());
    EXPECT_NEAR(duration, 1.0, 0.03) << format.out;
    // Each picture starts on its millisecond. (WebM's Opus starts a few milliseconds before
    // its first sample is heard, and the muxer shifts every stream by that to keep times
    // positive: the pictures and the sound stay together.)
    const auto packets = testing::probePackets(out);
    std::vector<double> starts;
    for (const auto& p : packets) {
      if (p.at("stream_index") == video.at("index")) starts.push_back(seconds(p, "pts_time"));
    }
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_LT(starts[0], 0.008);
    // Timing is measured from the first picture, so a shift applied by the muxer cancels out. For
    // example, the third picture must start 0.5 s after the first, within 0.5 ms.
    for (int i = 1; i < 3; ++i) EXPECT_NEAR(starts[static_cast<std::size_t>(i)] - starts[0], 0.25 * i, 0.0005);

    const auto frames = testing::decodeVideoFrames(out, "rgb24", 320, 240);
    ASSERT_EQ(frames.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
      // Index of pixel (160, 120) in rows of 320 RGB triplets: (120 × 320 + 160) × 3 = 115680.
      const std::size_t centre = (120 * 320 + 160) * 3;
      for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(frames[i][centre + k], kColours[i][k], c.tolerance) << "frame " << i << " channel " << k;
      }
    }
    const testing::GstVideo gst = testing::gstreamerDecodeVideo(out);
    EXPECT_TRUE(gst.clean) << gst.log;
    EXPECT_EQ(gst.frames.size(), 3u);

    // The sound starts with the first picture: the decoded tone lines up with the source.
    const auto decoded = samples(testing::decodeAudio(out, "s16le"));  // at the stream's own rate
    const int rate = std::atoi(audio.at("sample_rate").c_str());
    EXPECT_NEAR(static_cast<double>(decoded.size()) / rate, 1.0, 0.03);
    // Samples can be compared one for one only when the stream kept the source's rate; the test
    // skips this check for a stream at any other rate. An error energy below 1% of the tone's
    // energy passes.
    if (rate == 22050) {
      double error = 0, energy = 0;
      for (std::size_t i = 0; i < std::min(decoded.size(), source.size()); ++i) {
        error += std::pow(decoded[i] - source[i], 2);
        energy += std::pow(source[i], 2);
      }
      EXPECT_LT(error / energy, 0.01);
    }
  }
}

TEST(MediaWriter, AFileEndedEarlyPlaysAndAnOddFrameIsRefusedWhereTheCodecNeedsEvenSizes) {
  const std::string dir = testing::scratchDir("media_writer_early");
  MediaSettings settings;
  settings.width = 64;
  settings.height = 48;
  // Two pictures of 1234 ms make 2.468 s of video, even though the tone lasts ten seconds.
  settings.frameTimeMs = 1234;
  settings.soundtrack = sine(dir + "/long.wav", 8000, 10.0);
  {
    MediaWriter writer(*containerForFile(dir + "/early.mp4"), dir + "/early.mp4", settings);
    writer.addFrame(solidFrame(64, 48, 24, kColours[0]));
    writer.addFrame(solidFrame(64, 48, 24, kColours[1]));
    // finish(false) is the early ending: the checks below expect just the two pictures, timed
    // exactly, and a file GStreamer decodes cleanly.
    writer.finish(false);
  }
  const auto streams = testing::probeStreams(dir + "/early.mp4");
  ASSERT_FALSE(streams.empty());
  for (const auto& s : streams) {
    if (s.at("codec_type") == "video") {
      EXPECT_EQ(s.at("nb_read_frames"), "2");
      EXPECT_NEAR(seconds(s, "duration"), 2.468, 0.001);
    }
  }
  EXPECT_TRUE(testing::gstreamerDecodeVideo(dir + "/early.mp4").clean);

  // An odd width is refused by the constructor for the MP4 and WebM defaults, and no file is left
  // behind.
  settings.soundtrack.clear();
  settings.width = 65;
  for (const char* name : {"/odd.mp4", "/odd.webm"}) {
    try {
      MediaWriter writer(*containerForFile(dir + name), dir + name, settings);
      ADD_FAILURE() << name << " was started";
    } catch (const EngineError& e) {
      EXPECT_NE(std::string(e.what()).find("even frame width and height"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(fs::exists(dir + name));
  }
  // FFV1 in Matroska takes the same odd width.
  settings.videoCode = "FFV1";
  MediaWriter lossless(*containerForFile(dir + "/odd.mkv"), dir + "/odd.mkv", settings);
  lossless.addFrame(solidFrame(65, 48, 32, kColours[2]));
  lossless.finish(true);
  EXPECT_EQ(testing::decodeVideoFrames(dir + "/odd.mkv", "rgb24", 65, 48).size(), 1u);

  // VP90 is not accepted in MP4, and the message lists the compressors MP4 does take.
  settings.videoCode = "VP90";
  try {
    MediaWriter writer(*containerForFile(dir + "/wrong.mp4"), dir + "/wrong.mp4", settings);
    ADD_FAILURE() << "VP9 in MP4 was started";
  } catch (const EngineError& e) {
    EXPECT_NE(std::string(e.what()).find("MP4 files take the compressors H264, HEVC"), std::string::npos) << e.what();
  }
}

TEST(MediaWriter, WritesOnlyThroughItsCreatorsDescriptorOrANewFile) {
  const std::string dir = testing::scratchDir("media_writer_links");
  std::ofstream(dir + "/victim") << "precious";
  fs::create_symlink(dir + "/victim", dir + "/planted.mp4");
  MediaSettings settings;
  settings.width = 64;
  settings.height = 48;
  // The output name is a planted link; the constructor throws and the file it points to keeps its
  // text.
  EXPECT_THROW(MediaWriter(*containerForFile(dir + "/planted.mp4"), dir + "/planted.mp4", settings), EngineError);
  EXPECT_EQ(slurp(dir + "/victim"), "precious");

  // Reserved: written through the descriptor even after the name was swapped for a link.
  const std::string reservedName = dir + "/reserved.webm";
  // O_EXCL makes the file new. The reservation ties the name to this descriptor, and the name is
  // then moved away and replaced by a link to the victim.
  const int fd = ::open(reservedName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  {
    const avi::OutputReservation reservation(reservedName, fd);
    fs::rename(reservedName, dir + "/moved.webm");
    fs::create_symlink(dir + "/victim", reservedName);
    MediaWriter writer(*containerForFile(reservedName), reservedName, settings);
    writer.addFrame(solidFrame(64, 48, 24, kColours[0]));
    writer.finish(true);
  }
  ::close(fd);
  EXPECT_EQ(slurp(dir + "/victim"), "precious");
  // The frame reached the file under its new name, not the file the link points to.
  EXPECT_EQ(testing::decodeVideoFrames(dir + "/moved.webm", "rgb24", 64, 48).size(), 1u);

  // A full disk is reported with the system's reason.
  const int full = ::open("/dev/full", O_RDWR | O_CLOEXEC);
  ASSERT_GE(full, 0);
  // The name only selects the Matroska container; the bytes go to the reserved descriptor of
  // /dev/full, where every write fails with ENOSPC.
  const avi::OutputReservation reservation("/dev/full.mkv", full);
  ::close(full);
  try {
    settings.videoCode = "FFV1";
    MediaWriter writer(*containerForFile("/dev/full.mkv"), "/dev/full.mkv", settings);
    // Fifty lossless frames make enough data that a failing write must surface, whether in
    // addFrame or in finish; either way it lands in the catch below.
    for (int i = 0; i < 50; ++i) writer.addFrame(solidFrame(64, 48, 24, kColours[static_cast<std::size_t>(i % 3)]));
    writer.finish(true);
    ADD_FAILURE() << "the full disk went unnoticed";
  } catch (const EngineError& e) {
    EXPECT_NE(std::string(e.what()).find("No space left on device"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace moravel
