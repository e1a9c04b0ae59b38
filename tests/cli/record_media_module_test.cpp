// FFmpeg's libraries come with the module moravel-media.so, loaded by the jobs that need it
// and by no other: the start and a plain recording never map them. Without the module, the
// recordings of our own (uncompressed or run-length AVI with a WAV soundtrack) still work and
// the others name the module and why it did not load.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/cli/recorder_helpers.h"
#include "tests/support/test_paths.h"

namespace moravel {
namespace {

using namespace clitest;

// The recorder's run with the dynamic loader's report of every library it maps.
ProcessResult recordTracingLibraries(const std::string& recorder, std::vector<std::string> args) {
  args.insert(args.begin(), {"env", "LD_DEBUG=files", recorder});
  return testing::runProcess(args);
}

bool mapped(const ProcessResult& r, const std::string& library) {
  return r.err.find("file=" + library) != std::string::npos || r.err.find("/" + library) != std::string::npos;
}

TEST(RecorderMediaModule, OnlyTheJobsThatNeedFFmpegLoadIt) {
  const std::string dir = testing::scratchDir("cli_media_module");
  const std::string jpeg = solidPicture(dir + "/red.jpg", "red", 96, 72);
  const std::string wav = sineWav(dir + "/tone.wav", 22050, 0.5);
  const std::string mp3 = dir + "/tone.mp3";
  ASSERT_EQ(testing::runProcess({"ffmpeg", "-v", "error", "-y", "-i", wav, mp3}).exitCode, 0);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool loads;
  };
  const std::string project = dir + "/plain.mrv";
  spit(project, "[Images]\n1=" + jpeg + "\n[Settings]\nWidth=64\nHeight=48\nCodec=0\n");
  const Case cases[] = {
      {"version", {"--version"}, false},
      {"uncompressed project", {"--project", project, "-o", dir + "/project.avi"}, false},
      {"help", {"--help"}, false},
      {"uncompressed AVI with WAV", {"-o", dir + "/plain.avi", "-W", "64", "-H", "48", "-s", wav, jpeg}, false},
      // The run-length entry is our own, but the option is checked against the whole list.
      {"run-length AVI", {"-o", dir + "/rle.avi", "-W", "64", "-H", "48", "-d", "8", "-c", "MRLE", jpeg}, true},
      {"Motion JPEG AVI", {"-o", dir + "/mjpg.avi", "-W", "64", "-H", "48", "-c", "MJPG", jpeg}, true},
      {"MP3 soundtrack", {"-o", dir + "/mp3.avi", "-W", "64", "-H", "48", "-s", mp3, jpeg}, true},
      {"MP4", {"-o", dir + "/clip.mp4", "-W", "64", "-H", "48", jpeg}, true},
      {"compressor list", {"--list-compressors"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProcessResult r = recordTracingLibraries(kRecorder, c.args);
    EXPECT_EQ(r.exitCode, 0) << r.err.substr(r.err.size() > 2000 ? r.err.size() - 2000 : 0);
    EXPECT_EQ(mapped(r, "moravel-media.so"), c.loads);
    EXPECT_EQ(mapped(r, "libavcodec.so"), c.loads);
    EXPECT_EQ(mapped(r, "libavformat.so"), c.loads);
  }
}

TEST(RecorderMediaModule, WithoutItOurOwnRecordingsWorkAndTheOthersNameTheModule) {
  namespace fs = std::filesystem;
  const std::string dir = testing::scratchDir("cli_no_media_module");
  // The recorder alone in a folder of its own: the module is found beside it, under
  // ../libexec/moravel or one folder up, and none of them holds it.
  fs::create_directories(dir + "/installed/bin");
  const std::string recorder = dir + "/installed/bin/moravel-record";
  fs::copy_file(kRecorder, recorder);
  const std::string project = dir + "/mjpg.mrv";
  const std::string jpeg = solidPicture(dir + "/red.jpg", "red", 96, 72);
  const std::string wav = sineWav(dir + "/tone.wav", 22050, 0.5);
  const std::string mp3 = dir + "/tone.mp3";
  ASSERT_EQ(testing::runProcess({"ffmpeg", "-v", "error", "-y", "-i", wav, mp3}).exitCode, 0);
  // Entry 1 of the list: FFmpeg's first compressor, which a list without them would not name.
  spit(project, "[Images]\n1=" + jpeg + "\n[Settings]\nWidth=64\nHeight=48\nCodec=1\n");

  for (const auto& [name, extra] : {std::pair<std::string, std::vector<std::string>>{"plain.avi", {}},
                                    {"rle.avi", {"-d", "8", "-c", "mrle"}}}) {
    SCOPED_TRACE(name);
    std::vector<std::string> args = {recorder, "-o", dir + "/" + name, "-W", "64", "-H", "48", "-s", wav, jpeg};
    args.insert(args.end() - 1, extra.begin(), extra.end());
    const ProcessResult r = testing::runProcess(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto streams = testing::probeStreams(dir + "/" + name);
    ASSERT_NE(streamOf(streams, "video"), nullptr);
    EXPECT_EQ(streamOf(streams, "video")->at("codec_name"), extra.empty() ? "rawvideo" : "msrle");
    EXPECT_NE(streamOf(streams, "audio"), nullptr);
  }

  struct Case {
    const char* name;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"MP4", {"-o", dir + "/clip.mp4", "-W", "64", "-H", "48", jpeg}},
      {"Motion JPEG AVI", {"-o", dir + "/mjpg.avi", "-W", "64", "-H", "48", "-c", "MJPG", jpeg}},
      {"MP3 soundtrack", {"-o", dir + "/mp3.avi", "-W", "64", "-H", "48", "-s", mp3, jpeg}},
      {"compressor list", {"--list-compressors", "-d", "8"}},
      {"project with a compressor", {"--project", project, "-o", dir + "/project.avi"}},
  };
  const auto run = [&](const Case& c) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), recorder);
    return testing::runProcess(args);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProcessResult r = run(c);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("Cannot load the video and sound codecs: moravel-media.so is neither in \"" + dir +
                         "/installed/bin\""),
              std::string::npos)
        << r.err;
  }
  EXPECT_FALSE(fs::exists(dir + "/clip.mp4"));
  const ProcessResult list = run(cases[3]);
  EXPECT_EQ(list.out, "No Compression\nMRLE Microsoft RLE\n");

  // A module that is no module: the loader's reason, with the file's name.
  const std::string broken = dir + "/installed/libexec/moravel/moravel-media.so";
  fs::create_directories(fs::path(broken).parent_path());
  spit(broken, std::string(4096, 'x'));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("broken module: ") + c.name);
    const ProcessResult r = run(c);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("Cannot load the video and sound codecs \"" + dir +
                         "/installed/bin/../libexec/moravel/moravel-media.so\": "),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("moravel-media.so\": invalid ELF header"), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace moravel
