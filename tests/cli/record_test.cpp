// The recorder end to end: it runs as a separate program and its files are judged by
// ffprobe/ffmpeg.
#include <signal.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <algorithm>
#include <cstdlib>
#include <array>

#include "job/project/project_file.h"
#include "tests/support/ffmpeg_oracle.h"
#include "tests/cli/recorder_helpers.h"
#include "tests/support/test_paths.h"

namespace moravel {
namespace {

namespace fs = std::filesystem;
using namespace clitest;

// No extra options: the shared check runs on the direct, on-the-fly path.
TEST(Recorder, RecordsPicturesAndSoundtrack) {
  const std::string dir = testing::scratchDir("cli_record");
  expectColourVideoWithSound(dir, {});
}

TEST(Recorder, TheNumberOfThreadsChangesNothingInTheFile) {
  const std::string dir = testing::scratchDir("cli_threads");
  std::vector<std::string> pictures;
  // Nine portraits, Portrait_0.jpg to Portrait_8.jpg, each giving one frame.
  for (int i = 0; i < 9; ++i) {
    pictures.push_back(testing::media("exif-orientation-examples/Portrait_" + std::to_string(i) + ".jpg"));
  }
  std::string first;
  for (const char* threads : {"1", "3"}) {
    SCOPED_TRACE(threads);
    const std::string out = dir + "/threads" + threads + ".avi";
    std::vector<std::string> args = {"--threads", threads, "-o", out, "-c", "MJPG", "-W", "320", "-H", "240"};
    args.insert(args.end(), pictures.begin(), pictures.end());
    const ProcessResult r = record(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The first run's bytes become the reference, so that run is compared with itself and the run
    // with 3 threads must match it byte for byte.
    if (first.empty()) first = slurp(out);
    EXPECT_TRUE(slurp(out) == first) << "the videos differ";
  }
  // All nine pictures must still be decodable as 320 x 240 frames after the multithreaded run.
  EXPECT_EQ(testing::decodeVideoFrames(dir + "/threads3.avi", "rgb24", 320, 240).size(), 9u);
}

TEST(Recorder, CentresPicturesOnBlackAtNaturalSize) {
  const std::string dir = testing::scratchDir("cli_center");
  const std::string out = dir + "/out.avi";
  const ProcessResult r =
      record({"-o", out, "-W", "64", "-H", "48", "--center", solidPicture(dir + "/red.bmp", "red", 32, 24)});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto frames = testing::decodeVideoFrames(out, "rgb24", 64, 48);
  ASSERT_EQ(frames.size(), 1u);
  // A 32 x 24 picture centred in 64 x 48 covers x 16..47 and y 12..35, so (32, 24) and its corner
  // (16, 12) are red, while (15, 11) just outside it and (0, 0) are black.
  EXPECT_EQ(rgbAt(frames[0], 64, 32, 24), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(rgbAt(frames[0], 64, 16, 12), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(rgbAt(frames[0], 64, 15, 11), (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(rgbAt(frames[0], 64, 0, 0), (std::array<int, 3>{0, 0, 0}));
}

TEST(Recorder, TakesAProjectsSettingsAndLetsOptionsOverrideThem) {
  const std::string dir = testing::scratchDir("cli_project");
  fs::create_directory(dir + "/pics");
  solidPicture(dir + "/pics/red.bmp", "red", 80, 60);
  project::ProjectFile job;
  // The relative path is resolved against the project file's folder, and listing it twice gives
  // three frames in all.
  job.pictures = {"pics/red.bmp", solidPicture(dir + "/white.jpg", "white", 80, 60), "pics/red.bmp"};
  job.width = 80;
  job.height = 60;
  // A frame time of 500 ms is two frames a second, which ffprobe reports as 2/1.
  job.time = "500";
  // Pixel setting 2 gives a palette video, which ffprobe reports as pal8.
  job.pixel = 2;  // 8 bits
  job.codec = 0;
  job.level = 0;
  job.musicPath = "";
  const std::string mrv = dir + "/job.mrv";
  project::saveProjectFile(mrv, job);

  ProcessResult r = record({"-o", dir + "/a.avi", "--project", mrv});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto streams = testing::probeStreams(dir + "/a.avi");
  // An empty musicPath means no audio stream, so only the video stream is present.
  ASSERT_EQ(streams.size(), 1u);  // no soundtrack
  EXPECT_EQ(streams[0].at("width"), "80");
  EXPECT_EQ(streams[0].at("height"), "60");
  EXPECT_EQ(streams[0].at("r_frame_rate"), "2/1");
  EXPECT_EQ(streams[0].at("pix_fmt"), "pal8");
  EXPECT_EQ(streams[0].at("nb_read_frames"), "3");

  // Options override the project even when they come after --project: the width becomes 40 while
  // the height stays 60, depth 24 gives bgr24, and a frame time of 100 ms gives 10/1.
  r = record({"--project", mrv, "-o", dir + "/b.avi", "-W", "40", "-d", "24", "-t", "100"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  streams = testing::probeStreams(dir + "/b.avi");
  ASSERT_EQ(streams.size(), 1u);
  EXPECT_EQ(streams[0].at("width"), "40");
  EXPECT_EQ(streams[0].at("height"), "60");
  EXPECT_EQ(streams[0].at("r_frame_rate"), "10/1");
  EXPECT_EQ(streams[0].at("pix_fmt"), "bgr24");
}

TEST(Recorder, ListsCompressorsAndRecordsUncompressedBeyondTheList) {
  const std::string dir = testing::scratchDir("cli_codec");
  // The list depends on size and depth, and position 0 must always be the uncompressed entry.
  const std::vector<std::string> entries = compressorList("64", "48", "24");
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries[0], "No Compression");

  project::ProjectFile job;
  job.pictures = {solidPicture(dir + "/red.bmp", "red", 64, 48)};
  job.width = 64;
  job.height = 48;
  job.pixel = 3;
  job.codec = 99;  // beyond the list: no compressor, and a note saying so
  project::saveProjectFile(dir + "/beyond.mrv", job);
  ProcessResult r = record({"-o", dir + "/beyond.avi", "--project", dir + "/beyond.mrv"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // An out-of-range position is not an error: the exit code stays 0, and the note goes to stderr.
  EXPECT_NE(r.err.find("no entry 99"), std::string::npos) << r.err;
  EXPECT_EQ(testing::probeStreams(dir + "/beyond.avi").at(0).at("codec_name"), "rawvideo");

}

// A project whose pictures were moved records them from the folders --search-dir names; what
// stays missing is named as any missing picture is.
TEST(Recorder, FindsAProjectsMovedPicturesInTheSearchFolders) {
  // The first picture and the second share the name p.bmp in different folders, and the third
  // never existed.
  const std::string dir = testing::scratchDir("cli_moved");
  fs::create_directories(dir + "/old/day1");
  project::ProjectFile job;
  job.pictures = {solidPicture(dir + "/old/day1/p.bmp", "red", 32, 24),
                  solidPicture(dir + "/old/p.bmp", "blue", 32, 24), dir + "/old/gone.bmp"};
  job.width = 32;
  job.height = 24;
  project::saveProjectFile(dir + "/job.mrv", job);
  // Renaming the folder breaks all three stored paths at once.
  fs::rename(dir + "/old", dir + "/moved");

  // Without search folders the project fails with exit 1, and the message names the paths as they
  // were saved.
  const ProcessResult before = record({"-o", dir + "/out.avi", "--project", dir + "/job.mrv"});
  EXPECT_EQ(before.exitCode, 1);
  EXPECT_NE(before.err.find(dir + "/old/day1/p.bmp"), std::string::npos) << before.err;
  EXPECT_NE(before.err.find(dir + "/old/p.bmp"), std::string::npos) << before.err;

  // gone.bmp now exists only one folder below the search folder, so finding it requires looking
  // below the search folder's top level.
  fs::copy_file(dir + "/moved/p.bmp", dir + "/moved/day1/gone.bmp");
  // The first search folder does not exist; it must be passed over without an error.
  const ProcessResult after = record({"-o", dir + "/out.avi", "--project", dir + "/job.mrv", "--search-dir",
                                      dir + "/nothing", "--search-dir", dir + "/moved"});
  ASSERT_EQ(after.exitCode, 0) << after.err;
  // Stderr holds exactly this note and nothing else.
  EXPECT_EQ(after.err, "moravel-record: note: 3 of the project's 3 missing pictures found in the search folders\n");
  const auto frames = testing::decodeVideoFrames(dir + "/out.avi", "rgb24", 32, 24);
  ASSERT_EQ(frames.size(), 3u);
  // The red frame shows that the path under day1 was matched by its folder layout and not by the
  // name p.bmp alone; the blue frame is moved/p.bmp.
  EXPECT_EQ(rgbAt(frames[0], 32, 16, 12), (std::array<int, 3>{255, 0, 0}));  // day1/p.bmp by its layout
  EXPECT_EQ(rgbAt(frames[1], 32, 16, 12), (std::array<int, 3>{0, 0, 255}));

  // Without --project, --search-dir is a usage error, exit 2.
  const ProcessResult alone = record({"-o", dir + "/out.avi", "--search-dir", dir, dir + "/moved/p.bmp"});
  EXPECT_EQ(alone.exitCode, 2);
  EXPECT_NE(alone.err.find("--search-dir goes with --project"), std::string::npos) << alone.err;
}

// Codes are taken in any letter case and recorded as the list spells them.
TEST(Recorder, TakesCompressorCodesInAnyLetterCase) {
  const std::string dir = testing::scratchDir("cli_code_case");
  const std::string red = solidPicture(dir + "/red.bmp", "red", 64, 48);
  const struct {
    std::string code;
    std::string file;
    std::string decodedAs;
  } rows[] = {{"mjpg", "m.avi", "mjpeg"}, {"Cvid", "c.avi", "cinepak"}, {"hevc", "h.mkv", "hevc"}};
  for (const auto& row : rows) {
    // Each code is given in a letter case different from the list's spelling, at 64 x 48 and 24
    // bits.
    const ProcessResult r = record({"-o", dir + "/" + row.file, "-W", "64", "-H", "48", "-d", "24", "-c", row.code, red});
    ASSERT_EQ(r.exitCode, 0) << row.code << ": " << r.err;
    // The decoder ffprobe names proves which compressor was actually used, whatever spelling was
    // given.
    EXPECT_EQ(testing::probeStreams(dir + "/" + row.file).at(0).at("codec_name"), row.decodedAs) << row.code;
  }
}

// On a terminal the progress bar gives way to one line: the file, its frames, length and size.
TEST(Recorder, EndsWithOneSummaryLineOnATerminal) {
  const std::string dir = testing::scratchDir("cli_summary");
  const std::string red = solidPicture(dir + "/red.bmp", "red", 64, 48);
  const std::string out = dir + "/out.avi";
  // Running under a terminal makes the recorder draw its progress bar and then the summary in its
  // place.
  testing::TerminalProcess recorder({kRecorder, "-o", out, "-W", "64", "-H", "48", "-t", "500", red, red, red});
  ASSERT_TRUE(recorder.started());
  // The run is allowed up to 60 seconds.
  const ProcessResult r = recorder.finish(60000);
  ASSERT_EQ(r.exitCode, 0) << r.out;
  // The terminal shows the last thing drawn over the bar's line, then the line's end.
  std::string shown = r.out;
  while (!shown.empty() && (shown.back() == '\n' || shown.back() == '\r')) shown.pop_back();
  // If there is no carriage return, rfind gives npos, and npos + 1 wraps to 0, so the whole text
  // is kept.
  shown = shown.substr(shown.rfind('\r') + 1);
  char size[32];
  // The size is in kilobytes of 1000 bytes with one decimal; for example, 12345 bytes shows as
  // 12.3 kB.
  std::snprintf(size, sizeof size, "%.1f kB", static_cast<double>(fs::file_size(out)) / 1000);
  // Three pictures at 500 ms last 1.5 s, which the summary shows as 0:02; the summary ends with
  // the erase-to-end-of-line sequence.
  EXPECT_EQ(shown, "\"" + out + "\": 3 frames, 0:02, " + size + "\033[K") << r.out;
  // The bar is redrawn with carriage returns only, so the whole output has just the summary's
  // newline.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
}

// Exit 2 marks usage errors and exit 1 failures reading or writing; the XXXX row shows the
// defaults of 800 x 600 at 32 bits when no size or depth is given.
TEST(Recorder, RefusesBadInputWithOneLineNamingTheCause) {
  const std::string dir = testing::scratchDir("cli_bad");
  const std::string red = solidPicture(dir + "/red.bmp", "red", 16, 16);
  const std::string notPicture = dir + "/notes.jpg";
  // A .jpg name holding plain text, to be refused when it is read as a picture.
  spit(notPicture, "these are notes, not a JPEG");
  const std::string text = dir + "/readme.txt";
  spit(text, "text");
  const std::string out = dir + "/out.avi";
  const struct {
    std::vector<std::string> args;
    int status;
    std::string says;
  } rows[] = {
      {{}, 2, "no output file"},
      {{"-o", out}, 2, "no pictures"},
      {{"-o"}, 2, "-o needs a value"},
      {{"--bogus", "-o", out, red}, 2, "unknown option --bogus"},
      {{"-x", "-o", out, red}, 2, "unknown option -x"},
      {{"--center=yes", "-o", out, red}, 2, "option --center takes no value"},
      {{"-o", out, "-W", "wide", red}, 2, "--width expects a whole number, not \"wide\""},
      {{"-o", out, "-d", "16", red}, 2, "--depth must be 1, 4, 8, 24 or 32"},
      {{"-o", out, "-c", "TOOLONG", red}, 2, "at most four characters"},
      {{"-o", out, "--threads", "0", red}, 2, "--threads must be 1 to 256, not 0"},
      {{"-o", out, "--threads", "257", red}, 2, "--threads must be 1 to 256, not 257"},
      {{"-o", out, "--project", dir + "/job.mrv", red}, 2, "not both"},
      {{"-o", out, "-W", "0", red}, 2, "--width must be 1 to 8192, not 0 (see moravel-record --help)"},
      {{"-o", out, "-H", "8193", red}, 2, "--height must be 1 to 8192, not 8193"},
      {{"-o", out, "-t", "0", red}, 2, "--frame-time must be 1 to 86400000, not 0"},
      {{"-o", out, "-t", "-5", red}, 2, "--frame-time must be 1 to 86400000, not -5"},
      {{"-o", out, "-q", "20000", red}, 2, "--quality must be 0 to 10000, not 20000"},
      {{"-o", out, "-d", "7", red}, 2, "--depth must be 1, 4, 8, 24 or 32, not 7"},
      {{"-o", out, "-c", "XXXX", red}, 2,
       "no compressor \"XXXX\" for AVI files of 800 x 600 pixels at 32 bits (see moravel-record "
       "--list-compressors -W 800 -H 600 -d 32)"},
      {{"-o", dir + "/out.webm", "-c", "h264", red}, 2,
       "no compressor \"h264\" for WebM files (see moravel-record --list-compressors --format webm)"},
      {{"-o", out, red, dir + "/missing.bmp"}, 1, "Picture 2 of 2 \"" + dir + "/missing.bmp\": No such file"},
      {{"-o", out, red, notPicture}, 1, notPicture},
      {{"-o", out, text}, 1, text},
      {{"-o", out, "-s", text, red}, 1, "Soundtrack \"" + text + "\""},
      {{"-o", out, "-s", dir + "/none.wav", red}, 1, "Soundtrack \"" + dir + "/none.wav\": No such file"},
      {{"-o", dir + "/no/such/folder/out.avi", red}, 1, dir + "/no/such/folder/out.avi"},
      {{"-o", out, "--project", dir + "/job.mrv"}, 1, dir + "/job.mrv"},
      {{"-o", red, red}, 1, "is also the output file"},
      {{"-o", dir, red}, 1, "Cannot write \"" + dir + "\": it is a folder"},
  };
  for (const auto& row : rows) {
    std::string shown;
    // The row's arguments are joined into the trace so that a failing row can be identified.
    for (const auto& a : row.args) shown += a + " ";
    SCOPED_TRACE(shown);
    const ProcessResult r = record(row.args);
    EXPECT_EQ(r.exitCode, row.status);
    EXPECT_EQ(r.out, "");
    // A position-0 match is a prefix test: every message must start with the program's name.
    EXPECT_EQ(r.err.rfind("moravel-record: ", 0), 0u) << r.err;
    // Each refusal is exactly one line.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find(row.says), std::string::npos) << r.err;
    // No row may create the output file, even the ones that fail only after reading input.
    EXPECT_FALSE(fs::exists(out));
  }
  // A fresh picture made the same way gives the bytes red.bmp should still have after the row that
  // named it as output.
  EXPECT_EQ(solidPicture(dir + "/check.bmp", "red", 16, 16), dir + "/check.bmp");
  EXPECT_EQ(slurp(red), slurp(dir + "/check.bmp"));  // the input named as output is untouched
}

TEST(Recorder, AFailedRecordingKeepsTheFileThatWasThere) {
  const std::string dir = testing::scratchDir("cli_keep");
  const std::string out = dir + "/out.avi";
  // An existing output that the failed run must leave as it was.
  spit(out, "an older video");
  const std::string broken = dir + "/broken.jpg";
  // The broken picture comes second, so the failure comes while recording (exit 1), not during
  // option checks.
  spit(broken, std::string("\xFF\xD8\xFF\xE0", 4) + "truncated");
  const ProcessResult r = record({"-o", out, solidPicture(dir + "/red.bmp", "red", 16, 16), broken});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("Picture 2 of 2"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(broken), std::string::npos) << r.err;
  EXPECT_EQ(slurp(out), "an older video");
  // The folder must still hold only out.avi, broken.jpg and red.bmp.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3) << "a partial file was left";
}

// The last count of pictures done that a progress bar "[##--] 12/400 pictures  3.1
// pictures/s  0:40 left" shows in text; 0 when there is none.
int picturesDone(const std::string& text) {
  // Only the last bar is examined; if it has not been drawn as far as " left", the result is 0
  // until more text arrives.
  const std::size_t end = text.rfind("/400 pictures  ");
  if (end == std::string::npos || text.find(" pictures/s  ", end) == std::string::npos ||
      text.find(" left", end) == std::string::npos) {
    return 0;
  }
  // From the "] " before the count, atoi reads up to the slash; for "[##--] 12/400 pictures  3.1
  // pictures/s  0:40 left" it gives 12.
  const std::size_t start = text.rfind("] ", end);
  return start == std::string::npos ? 0 : std::atoi(text.c_str() + start + 2);
}

TEST(Recorder, CtrlCLeavesAPlayableFileOfThePicturesRecordedSoFar) {
  for (const std::string extension : {".avi", ".mp4"}) {
    SCOPED_TRACE(extension);
    const std::string dir = testing::scratchDir("cli_interrupt");
    // Big pictures into small frames: slow enough to be stopped half-way, cheap on disk.
    const std::string big = solidPicture(dir + "/big.bmp", "orange", 2400, 1800);
    // One second of sine tone at 11025 samples a second, far shorter than the 400-picture video.
    const std::string wav = sineWav(dir + "/tone.wav", 11025, 1.0);
    const std::string out = dir + "/out" + extension;
    // A frame time of 40 ms is 25 frames a second, so 400 pictures would last 16 s.
    std::vector<std::string> args = {kRecorder, "-o", out, "-W", "32", "-H", "24", "-t", "40", "-s", wav};
    // Each of the 400 pictures is shrunk from 2400 x 1800 to 32 x 24.
    for (int i = 0; i < 400; ++i) args.push_back(big);
    testing::TerminalProcess recorder(args);
    ASSERT_TRUE(recorder.started());
    // The progress bar on the terminal: wait until it shows a few pictures done.
    const bool going = recorder.readUntil([](const std::string& text) { return picturesDone(text) >= 3; }, 120000);
    ASSERT_TRUE(going) << recorder.text();
    recorder.signal(SIGINT);
    const ProcessResult r = recorder.finish(120000);
    // 130 is 128 plus SIGINT's number 2, the usual status for a program stopped by Ctrl-C.
    EXPECT_EQ(r.exitCode, 130) << r.out;

    const std::string said = "holds the first ";
    const std::size_t at = r.out.find(said);
    ASSERT_NE(at, std::string::npos) << r.out;
    // The number the recorder reports after "holds the first" is the count the file is checked
    // against.
    const int kept = std::atoi(r.out.c_str() + at + said.size());
    EXPECT_NE(r.out.find(" of 400 pictures", at), std::string::npos) << r.out;
    EXPECT_GE(kept, 3);
    EXPECT_LT(kept, 400);
    const auto streams = testing::probeStreams(out);
    // A stopped AVI carries no soundtrack; an MP4, whose sound is written along with the
    // pictures, keeps the sound up to the last picture.
    ASSERT_EQ(streams.size(), extension == ".avi" ? 1u : 2u);
    // The video stream must hold exactly the number of frames the message reports.
    EXPECT_EQ(streamOf(streams, "video")->at("nb_read_frames"), std::to_string(kept));
    if (extension == ".mp4") {
      // Sound may run at most the kept frames at 0.04 s each plus 0.03 s; for example, 10 kept
      // frames allow 0.43 s.
      EXPECT_LE(std::atof(streamOf(streams, "audio")->at("duration").c_str()), kept * 0.04 + 0.03);
    }
    // Every kept frame must also decode, not just be counted in the stream.
    EXPECT_EQ(testing::decodeVideoFrames(out, "rgb24", 32, 24).size(), static_cast<std::size_t>(kept));
  }
}

}  // namespace
}  // namespace moravel
