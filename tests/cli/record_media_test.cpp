// MP4, WebM and Matroska files from the command line, chosen by the output's extension, and a
// name that names no kind of file we write refused with the list of those that do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "tests/cli/recorder_helpers.h"
#include "tests/support/gstreamer_oracle.h"
#include "tests/support/test_paths.h"

namespace moravel {
namespace {

using namespace clitest;

// The container follows the output's extension in any letter case, each with its default codecs
// unless -c names another. Each recording must also decode cleanly in GStreamer and leave no
// temporary file behind.
TEST(RecorderMedia, TheExtensionChoosesTheKindOfFile) {
  const std::string dir = testing::scratchDir("cli_media");
  const std::vector<std::string> pictures = {solidPicture(dir + "/red.bmp", "red", 96, 72),
                                             solidPicture(dir + "/blue.jpg", "blue", 64, 48)};
  // The 0.8 s tone is shorter than the two pictures' 1.0 s, so the video's length cannot come from
  // the sound.
  const std::string wav = sineWav(dir + "/tone.wav", 44100, 0.8);
  struct Case {
    const char* name;
    std::vector<std::string> extra;
    const char* video;
    const char* audio;
  };
  for (const Case& c : {Case{"holiday.mp4", {}, "h264", "aac"}, Case{"holiday.webm", {}, "vp9", "opus"},
                        Case{"holiday.mkv", {"-c", "ffv1"}, "ffv1", "pcm_s16le"},
                        Case{"HOLIDAY.MP4", {"-c", "hevc"}, "hevc", "aac"}}) {
    SCOPED_TRACE(c.name);
    const std::string out = dir + "/" + c.name;
    std::vector<std::string> args = {"-o", out, "-W", "64", "-H", "48", "-t", "500", "-s", wav};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    args.insert(args.end(), pictures.begin(), pictures.end());
    const ProcessResult r = record(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");  // no terminal: quiet, the encoders' chatter too
    const auto streams = testing::probeStreams(out);
    const auto* video = streamOf(streams, "video");
    const auto* audio = streamOf(streams, "audio");
    ASSERT_NE(video, nullptr);
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(video->at("codec_name"), c.video);
    EXPECT_EQ(audio->at("codec_name"), c.audio);
    // Two pictures must give two frames, one per picture, even at 500 ms each.
    EXPECT_EQ(video->at("nb_read_frames"), "2");
    // The pictures end at two half seconds, whatever the container's own time scale.
    double videoEnd = 0, videoStart = 1e9;
    // videoStart begins at 1e9 so the first packet lowers it. For example, packets at pts 0 and
    // 0.5, each lasting 0.5, give start 0 and end 1.0, a span of 1.0 within 0.001.
    for (const auto& p : testing::probePackets(out)) {
      if (p.at("stream_index") != video->at("index")) continue;
      videoStart = std::min(videoStart, std::atof(p.at("pts_time").c_str()));
      videoEnd = std::max(videoEnd, std::atof(p.at("pts_time").c_str()) + std::atof(p.at("duration_time").c_str()));
    }
    EXPECT_NEAR(videoEnd - videoStart, 1.0, 0.001);
    const auto frames = testing::decodeVideoFrames(out, "rgb24", 64, 48);
    ASSERT_EQ(frames.size(), 2u);
    // The centre pixel (32, 24) of frame 0 must be strongly red (channel 0), and that of frame 1
    // strongly blue (channel 2), so the pictures keep their order.
    EXPECT_NEAR(rgbAt(frames[0], 64, 32, 24)[0], 255, 12);
    EXPECT_NEAR(rgbAt(frames[1], 64, 32, 24)[2], 255, 12);
    EXPECT_TRUE(testing::gstreamerDecodeVideo(out).clean);
    // After a successful recording the folder holds no name the recorder uses for its temporary
    // files.
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      EXPECT_FALSE(run::parseTemporaryFileName(entry.path().filename().string()).has_value()) << entry.path();
    }
  }
}

TEST(RecorderMedia, ANameOfNoKnownKindIsRefusedWithTheList) {
  const std::string dir = testing::scratchDir("cli_media_refused");
  const std::string picture = solidPicture(dir + "/red.bmp", "red", 16, 16);
  // An unknown extension, no extension, and a suffix after ".mp4" are each refused with exit code
  // 1, and no file is made under that name.
  for (const char* name : {"clip.mov", "clip", "clip.mp4.part"}) {
    const ProcessResult r = record({"-o", dir + "/" + name, picture});
    EXPECT_EQ(r.exitCode, 1) << name;
    EXPECT_NE(r.err.find(".avi, .mp4, .m4v, .webm, .mkv"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir + "/" + name));
  }
  // A width of 63 is refused for MP4 with exit code 1, because an even frame width and height are
  // needed.
  const ProcessResult odd = record({"-o", dir + "/odd.mp4", "-W", "63", "-H", "48", picture});
  EXPECT_EQ(odd.exitCode, 1);
  EXPECT_NE(odd.err.find("even frame width and height"), std::string::npos) << odd.err;
  // VP90 exists in the WebM list but not in MP4's, so asking for it in an MP4 is a usage error
  // (exit code 2) that points to the matching list command.
  const ProcessResult wrong = record({"-o", dir + "/vp9.mp4", "-c", "VP90", picture});
  EXPECT_EQ(wrong.exitCode, 2);
  EXPECT_NE(wrong.err.find("no compressor \"VP90\" for MP4 files (see moravel-record --list-compressors --format mp4)"),
            std::string::npos)
      << wrong.err;
}

// --list-compressors prints the list of the kind --format names; the codes are what -c takes.
TEST(RecorderMedia, ListsTheCompressorsOfEachKind) {
  // The format names "WebM" and "mkv" show that --format is matched without regard to case.
  const struct {
    std::vector<std::string> format;
    std::string listed;
  } rows[] = {
      {{"--format", "mp4"}, "H264 H.264\nHEVC H.265 (HEVC)\n"},
      {{"--format", "WebM"}, "VP90 VP9\n"},
      {{"--format", "mkv"}, "H264 H.264\nHEVC H.265 (HEVC)\nVP90 VP9\nFFV1 FFV1 lossless\nMJPG Motion JPEG\n"},
  };
  for (const auto& row : rows) {
    std::vector<std::string> args = {"--list-compressors"};
    args.insert(args.end(), row.format.begin(), row.format.end());
    const ProcessResult r = record(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, row.listed);
  }
  // AVI is the list shown when no --format is given, and it begins with "No Compression".
  const ProcessResult avi = record({"--list-compressors", "--format", "avi"});
  EXPECT_EQ(avi.out, record({"--list-compressors"}).out);
  EXPECT_EQ(avi.out.rfind("No Compression\n", 0), 0u);

  const ProcessResult unknown = record({"--list-compressors", "--format", "mov"});
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_NE(unknown.err.find("--format must be one of AVI, MP4, WebM, MKV, not \"mov\""), std::string::npos)
      << unknown.err;
  // --format with a recording rather than a listing is a usage error.
  const ProcessResult recording = record({"--format", "mp4", "-o", "x.mp4", "x.bmp"});
  EXPECT_EQ(recording.exitCode, 2);
  EXPECT_NE(recording.err.find("--format goes with --list-compressors"), std::string::npos) << recording.err;
}

// A project's compressor position counts in the list of the kind the output's extension
// chooses, whatever kind the project names.
TEST(RecorderMedia, AProjectsCompressorPositionCountsInTheOutputsList) {
  const std::string dir = testing::scratchDir("cli_media_project");
  const std::string picture = solidPicture(dir + "/red.bmp", "red", 32, 24);
  spit(dir + "/job.mrv", "[Images]\n1=red.bmp\n[Settings]\nWidth=32\nHeight=24\nCodec=1\nFormat=MKV\n");
  const struct {
    const char* name;
    const char* video;
    bool note;
  } rows[] = {{"a.mkv", "hevc", false}, {"a.mp4", "hevc", false}, {"a.webm", "vp9", true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string out = dir + "/" + row.name;
    const ProcessResult r = record({"--project", dir + "/job.mrv", "-o", out});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err.find("WebM compressor list has no entry 1; recording with VP90") != std::string::npos, row.note)
        << r.err;
    EXPECT_EQ(testing::probeStreams(out).at(0).at("codec_name"), row.video);
  }
  // With a project and no output, the list starts with H264 rather than AVI's "No Compression".
  const ProcessResult listed = record({"--project", dir + "/job.mrv", "--list-compressors"});
  EXPECT_EQ(listed.out.rfind("H264 H.264\n", 0), 0u) << listed.out;
}

}  // namespace
}  // namespace moravel
