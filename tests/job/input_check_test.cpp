// The check before recording: every picture and the soundtrack that cannot be used named in
// one message, by name and by what their first bytes show; nothing refused that the run
// would record.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "job/run/input_check.h"
#include "job/run/recording_run.h"
#include "tests/support/ffmpeg_oracle.h"
#include "tests/support/test_paths.h"

namespace moravel::run {
namespace {

// Writes the bytes as they stand, so a file can hold anything but what its extension names.
void spit(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// ffmpeg makes a file of the kind its extension names from a lavfi source.
std::string made(const std::string& path, const std::string& source) {
  // ffmpeg picks the output format from the extension; one video frame and at most one second keep
  // pictures and sounds short. A failure is an EXPECT, so the test goes on, reporting the path and
  // ffmpeg's errors.
  const auto r = testing::runProcess({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", source, "-frames:v", "1",
                                      "-t", "1", path});
  EXPECT_EQ(r.exitCode, 0) << path << ": " << r.err;
  return path;
}

// Splits at each newline; a trailing newline adds no empty last line.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The message checkInputFiles throws for job; empty when it passes.
std::string problemsOf(const RecordingJob& job, std::size_t maxLines = 20) {
  try {
    checkInputFiles(job, maxLines);
  } catch (const RecordingError& e) {
    return e.what();
  }
  return {};
}

// The same twelve pictures are checked once per soundtrack kind, so each passing call covers every
// picture kind with one sound kind.
TEST(InputCheck, PassesEveryKindOfPictureAndSoundtrackTheRunReads) {
  const std::string dir = testing::scratchDir("input_check_kinds");
  RecordingJob job;
  job.target = dir + "/out.avi";
  for (const char* name : {"p.jpg", "p.png", "p.bmp", "p.gif", "p.webp", "p.tif"}) {
    job.pictures.push_back(made(dir + "/" + name, "color=c=red:s=16x16"));
  }
  // Kinds whose files may start without a signature we sniff: icons, plain metafiles.
  for (const char* file : {"pillow/ico/hopper.ico", "libwmf/p0000001.wmf", "pillow/metafile/drawing.wmf",
                           "libemf2svg/emf/test-030.emf", "libheif/examples/example.avif",
                           "libheif/corpus/colors-no-alpha-thumbnail.heic"}) {
    job.pictures.push_back(testing::media(file));
  }
  for (const char* sound : {"s.wav", "s.mp3", "s.flac", "s.ogg", "s.opus", "s.m4a"}) {
    SCOPED_TRACE(sound);
    job.soundtrack = made(dir + "/" + sound, "sine=frequency=500:duration=0.5");
    EXPECT_EQ(problemsOf(job), "");
  }
}

// Seven pictures with different problems, plus a soundtrack that is no song. good.png, the second
// picture, must not appear; lines keep the pictures' order, with the soundtrack last.
TEST(InputCheck, NamesEveryMissingAndUnreadableFileInOneMessage) {
  const std::string dir = testing::scratchDir("input_check_all");
  const std::string good = made(dir + "/good.png", "color=c=blue:s=8x8");
  spit(dir + "/notapicture.jpg", "these are notes");
  spit(dir + "/notapicture2.bmp", "more notes");
  spit(dir + "/empty.png", "");
  // 68 bytes laid out so the check sees an enhanced metafile in them, which a .png must not be.
  spit(dir + "/emf-inside.png", std::string("\x01\0\0\0", 4) + std::string(36, '\0') + " EMF" + std::string(24, '\0'));
  spit(dir + "/song.mp3", "not a song");
  spit(dir + "/notes.txt", "text");
  RecordingJob job;
  job.target = dir + "/out.avi";
  job.pictures = {dir + "/notapicture.jpg", good, dir + "/gone.jpg", dir + "/notapicture2.bmp", dir + "/empty.png",
                  dir + "/emf-inside.png", dir + "/notes.txt"};
  job.soundtrack = dir + "/song.mp3";
  const std::vector<std::string> lines = linesOf(problemsOf(job));
  // A missing file is named after its number, followed by the system's reason. For the soundtrack,
  // only the start of its line is checked.
  const std::vector<std::string> expected = {
      "Picture 1 of 7: Cannot load picture \"" + dir + "/notapicture.jpg\": the file holds no JPEG picture",
      "Picture 3 of 7 \"" + dir + "/gone.jpg\": No such file or directory",
      "Picture 4 of 7: Cannot load picture \"" + dir + "/notapicture2.bmp\": the file holds no BMP picture",
      "Picture 5 of 7: Cannot load picture \"" + dir + "/empty.png\": the file is empty",
      "Picture 6 of 7: Cannot load picture \"" + dir + "/emf-inside.png\": the file is really an enhanced metafile",
      "Picture 7 of 7: Cannot load picture \"" + dir + "/notes.txt\": the extension \".txt\" is not supported",
      "Soundtrack \"" + dir + "/song.mp3\": ",
  };
  ASSERT_EQ(lines.size(), expected.size()) << problemsOf(job);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // rfind at position 0 is a starts-with test, so each line may add detail after the expected
    // text.
    EXPECT_EQ(lines[i].rfind(expected[i], 0), 0u) << lines[i];
  }

  // A soundtrack of no kind we read, and one that is no file.
  job.pictures = {good};
  // A .txt soundtrack and the folder itself, which is no file, are both refused by name.
  for (const std::string& sound : {dir + "/notes.txt", dir}) {
    job.soundtrack = sound;
    const std::string said = problemsOf(job);
    EXPECT_EQ(said.rfind("Soundtrack \"" + sound + "\": ", 0), 0u) << said;
  }
}

TEST(InputCheck, ShowsAtMostTheLinesAskedForAndCountsTheRest) {
  const std::string dir = testing::scratchDir("input_check_cap");
  RecordingJob job;
  job.target = dir + "/out.avi";
  // 25 missing pictures against the default cap of 20 lines: 20 are named, lines[19] being
  // gone19.jpg, then one line counts the other 5.
  for (int i = 0; i < 25; ++i) job.pictures.push_back(dir + "/gone" + std::to_string(i) + ".jpg");
  const std::vector<std::string> lines = linesOf(problemsOf(job));
  ASSERT_EQ(lines.size(), 21u);
  EXPECT_NE(lines[19].find("gone19.jpg"), std::string::npos);
  EXPECT_EQ(lines[20], "... and 5 more");
}

}  // namespace
}  // namespace moravel::run
