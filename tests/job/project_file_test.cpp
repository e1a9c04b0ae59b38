/*
 * Checks how project files are written and read. saveProjectFile writes an [Images] section of
 * numbered picture paths, then a [Settings] section whose keys always come in one fixed order,
 * with optional keys only when they are set. readProjectFile reads that text back, and also
 * hand-written variants and code page 1251 text, into a ProjectFile. A save must keep the old file
 * intact when it is refused, crashes or fails, so several tests compare the file's bytes before
 * and after a save. The slurp and spit helpers and the threePictures fixture are shared by all the
 * tests.
 */
#include "job/project/project_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "job/project/text_encoding.h"
#include "tests/support/ffmpeg_oracle.h"
#include "tests/support/test_paths.h"

namespace moravel::project {
namespace {

namespace fs = std::filesystem;

// Returns the whole file as raw bytes. A file that cannot be opened gives an empty string, because
// the stream iterator starts at its end.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Truncates, so shorter content fully replaces longer content. Binary mode keeps the CRLF endings
// of the hand-written files exactly as given.
void spit(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The same picture appears twice to show that duplicates are kept in order. The Cyrillic path
// checks that UTF-8 text is written unchanged. Tests compare a fresh call with what they read
// back, so every field set here must survive a round trip.
ProjectFile threePictures() {
  ProjectFile p;
  p.pictures = {"/photos/sea.jpg", "/photos/лодка с парусом.bmp", "/photos/sea.jpg"};
  p.width = 800;
  p.height = 600;
  p.time = "1000";
  p.pixel = 4;
  p.codec = 0;
  p.level = 1;
  p.musicPath = "/music/waves.wav";
  return p;
}

TEST(ProjectFile, SavesTheLayoutInOrderAndReadsItBack) {
  const std::string path = testing::scratchDir("project_roundtrip") + "/trip.mrv";
  saveProjectFile(path, threePictures());
  // Pictures are numbered from 1 in vector order, settings follow in the fixed order, and every
  // line ends with a bare LF.
  EXPECT_EQ(slurp(path),
            "[Images]\n1=/photos/sea.jpg\n2=/photos/лодка с парусом.bmp\n3=/photos/sea.jpg\n"
            "[Settings]\nWidth=800\nHeight=600\nTime=1000\nPixel=4\nCodec=0\nLevel=1\n"
            "MusicPath=/music/waves.wav\n");
  EXPECT_EQ(readProjectFile(path), threePictures());

  ProjectFile nothingChosen;  // no pictures, boxes without a selection, no soundtrack
  // -1 is what the three list boxes store when nothing is selected, and it must come back as -1
  // rather than as missing.
  nothingChosen.pixel = nothingChosen.codec = nothingChosen.level = -1;
  nothingChosen.width = 0;
  nothingChosen.musicPath = "";
  saveProjectFile(path, nothingChosen);
  ProjectFile back = readProjectFile(path);
  EXPECT_EQ(back.pixel, -1);
  EXPECT_EQ(back.codec, -1);
  EXPECT_EQ(back.width, 0);
  EXPECT_EQ(back.height, std::nullopt);  // written empty, read as missing
  // Time is text, so an empty value comes back as empty text, while the empty height comes back
  // absent.
  EXPECT_EQ(back.time, "");
  EXPECT_EQ(back.musicPath, "");
  EXPECT_TRUE(back.pictures.empty());
}

// The kind of video file is written only when it is not AVI, after the other settings.
TEST(ProjectFile, FormatIsWrittenOnlyWhenSet) {
  const std::string path = testing::scratchDir("project_format") + "/trip.mrv";
  ProjectFile p = threePictures();
  // A non-AVI kind gets a Format line placed after MusicPath.
  p.format = "MP4";
  saveProjectFile(path, p);
  EXPECT_EQ(slurp(path),
            "[Images]\n1=/photos/sea.jpg\n2=/photos/лодка с парусом.bmp\n3=/photos/sea.jpg\n"
            "[Settings]\nWidth=800\nHeight=600\nTime=1000\nPixel=4\nCodec=0\nLevel=1\n"
            "MusicPath=/music/waves.wav\nFormat=MP4\n");
  EXPECT_EQ(readProjectFile(path), p);
  // An empty format counts as unset, so no Format key is written at all.
  p.format = "";
  saveProjectFile(path, p);
  EXPECT_EQ(slurp(path).find("Format"), std::string::npos);
  // Section and key names match whatever their case, but the value keeps its own spelling.
  spit(path, "[settings]\nformat=webm\n");
  EXPECT_EQ(readProjectFile(path).format, "webm");
}

// The framing goes last, and only when set: a project without it stays as it always was.
TEST(ProjectFile, FramingIsWrittenOnlyWhenSet) {
  const std::string path = testing::scratchDir("project_framing") + "/trip.mrv";
  ProjectFile p = threePictures();
  p.format = "MKV";
  // Framing is placed after Format, at the very end.
  p.framing = "fill";
  saveProjectFile(path, p);
  EXPECT_EQ(slurp(path),
            "[Images]\n1=/photos/sea.jpg\n2=/photos/лодка с парусом.bmp\n3=/photos/sea.jpg\n"
            "[Settings]\nWidth=800\nHeight=600\nTime=1000\nPixel=4\nCodec=0\nLevel=1\n"
            "MusicPath=/music/waves.wav\nFormat=MKV\nFraming=fill\n");
  EXPECT_EQ(readProjectFile(path), p);
  // With framing unset its key disappears, and the transition keys below take the place after
  // Format.
  p.framing.reset();
  saveProjectFile(path, p);
  EXPECT_EQ(slurp(path).find("Framing"), std::string::npos);
  p.transition = "crossfade";
  p.transitionTime = 800;
  p.frameRate = 30;
  saveProjectFile(path, p);
  // Transition and TransitionTime come before FrameRate.
  EXPECT_NE(slurp(path).find("MusicPath=/music/waves.wav\nFormat=MKV\nTransition=crossfade\nTransitionTime=800\n"
                             "FrameRate=30\n"),
            std::string::npos);
  EXPECT_EQ(readProjectFile(path), p);
  p.motion = 1;
  p.fadeIn = 1500;
  p.fadeOut = 3000;
  saveProjectFile(path, p);
  // Motion sits between TransitionTime and FrameRate, and the fades come last. The order is fixed
  // whichever of these keys are present.
  EXPECT_NE(slurp(path).find("TransitionTime=800\nMotion=1\nFrameRate=30\nFadeIn=1500\nFadeOut=3000\n"),
            std::string::npos);
  EXPECT_EQ(readProjectFile(path), p);
}

TEST(ProjectFile, ReadsHandWrittenFilesAsProfileReadersDo) {
  const std::string path = testing::scratchDir("project_handwritten") + "/job.mrv";
  // CRLF line ends, lower- and upper-case names, and picture keys out of numeric order, as a text
  // editor might leave them.
  spit(path,
       "[images]\r\n2=/b.jpg\r\n1=/a.jpg\r\n3=/c.jpg\r\n"
       "[settings]\r\nTIME=abc\r\nPixel=$3\r\nCodec=0x2\r\nLevel=high\r\n");
  const ProjectFile p = readProjectFile(path);
  // Keys 2, 1, 3 are not sorted by their numbers.
  EXPECT_EQ(p.pictures, (std::vector<std::string>{"/b.jpg", "/a.jpg", "/c.jpg"}));  // file order
  EXPECT_EQ(p.width, std::nullopt);
  EXPECT_EQ(p.height, std::nullopt);
  EXPECT_EQ(p.time, "abc");  // text, as the box will show it
  // "$3" and "0x2" are read as numbers in those prefixed notations. "high" is no number, so level
  // is left absent instead of failing the read.
  EXPECT_EQ(p.pixel, 3);
  EXPECT_EQ(p.codec, 2);
  EXPECT_EQ(p.level, std::nullopt);
  EXPECT_EQ(p.musicPath, std::nullopt);
}

TEST(ProjectFile, ReadsFilesFromOtherSystemsInCodePage1251) {
  // The project's own file name is non-ASCII as well.
  const std::string path = testing::scratchDir("project_cp1251") + "/старый.mrv";
  // "C:\Фото\море.jpg" and "Ёлка №1.wav" in code page 1251.
  spit(path,
       "[Images]\r\n1=C:\\\xD4\xEE\xF2\xEE\\\xEC\xEE\xF0\xE5.jpg\r\n"
       "[Settings]\r\nWidth=320\r\nMusicPath=\xA8\xEB\xEA\xE0 \xB9" "1.wav\r\n");
  // The reader turns the code page 1251 bytes into UTF-8, while the plain ASCII Width is
  // unaffected.
  const ProjectFile p = readProjectFile(path);
  EXPECT_EQ(p.pictures, std::vector<std::string>{"C:\\Фото\\море.jpg"});
  EXPECT_EQ(p.width, 320);
  EXPECT_EQ(p.musicPath, "Ёлка №1.wav");
}

TEST(ProjectFile, Cp1251DecodingAgreesWithIconv) {
  std::string high;
  for (int b = 0x80; b <= 0xFF; ++b) {
    if (b != 0x98) high += static_cast<char>(b);  // the one byte the code page leaves undefined
  }
  const std::string path = testing::scratchDir("project_iconv") + "/high.txt";
  spit(path, high);
  // Runs the system iconv tool as a reference, so this test needs iconv on the PATH.
  const testing::ProcessResult iconv = testing::runProcess({"iconv", "-f", "CP1251", "-t", "UTF-8", path});
  ASSERT_EQ(iconv.exitCode, 0) << iconv.err;
  EXPECT_EQ(cp1251ToUtf8(high), iconv.out);
  // The converted text validates as UTF-8, while the same bytes unconverted do not, so the
  // validator can tell the two encodings apart.
  EXPECT_TRUE(isValidUtf8(iconv.out));
  EXPECT_FALSE(isValidUtf8(high));
  // Each input is a malformed UTF-8 sequence, such as a cut-off multi-byte character or a stray
  // continuation byte, and each must be rejected.
  for (const char* bad : {"\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82", "\x80"}) {
    EXPECT_FALSE(isValidUtf8(bad)) << bad;
  }
}

// Going from five pictures to two must not leave the old entries 3 to 5 behind.
TEST(ProjectFile, SavingOverALongerProjectLeavesNoStaleEntries) {
  const std::string path = testing::scratchDir("project_overwrite") + "/job.mrv";
  ProjectFile five = threePictures();
  five.pictures = {"/1.jpg", "/2.jpg", "/3.jpg", "/4.jpg", "/5.jpg"};
  saveProjectFile(path, five);
  ProjectFile two = threePictures();
  two.pictures = {"/x.jpg", "/y.jpg"};
  saveProjectFile(path, two);
  EXPECT_EQ(readProjectFile(path).pictures, two.pictures);
}

TEST(ProjectFile, ACrashBeforeTheReplaceLeavesTheOldProject) {
  const std::string dir = testing::scratchDir("project_crash");
  const std::string path = dir + "/job.mrv";
  saveProjectFile(path, threePictures());
  const std::string before = slurp(path);

  // The child runs a save whose hook, called just before the replace, kills the process. The
  // parent then checks that the old file survived.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ProjectFile other;
    other.pictures = {"/new.jpg"};
    saveProjectFile(path, other, {[] { raise(SIGKILL); }});
    _exit(0);  // not reached
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A signal ending the child shows it died inside the hook rather than finishing the save.
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(slurp(path), before);
  EXPECT_EQ(readProjectFile(path), threePictures());
}

TEST(ProjectFile, AFailedSaveKeepsTheOldFileAndNamesTheReason) {
  const std::string dir = testing::scratchDir("project_failed_save");
  const std::string path = dir + "/job.mrv";
  saveProjectFile(path, threePictures());
  const std::string before = slurp(path);

  ProjectFile injected = threePictures();
  injected.pictures[1] = "/a.jpg\nWidth=9999";  // a line break would forge an entry
  // The refusal message must name both the file and the reason.
  try {
    saveProjectFile(path, injected);
    FAIL() << "saved a path with a line break";
  } catch (const ProjectError& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("line break"), std::string::npos) << e.what();
  }
  EXPECT_EQ(slurp(path), before);

  // A project the reader would refuse is not saved: a line longer than a line may be (a
  // code page 1251 file whose Cyrillic path doubled in UTF-8 could otherwise be saved once
  // and never opened again).
  ProjectFile tooLong = threePictures();
  // One byte past the reader's line limit, counting the leading slash and the extension. Saving
  // must refuse such a project rather than write a file the reader would reject.
  tooLong.pictures[2] = "/" + std::string(IniLimits{}.maxLineBytes, 'x') + ".jpg";
  try {
    saveProjectFile(path, tooLong);
    FAIL() << "saved a project it cannot open";
  } catch (const ProjectError& e) {
    EXPECT_NE(std::string(e.what()).find("longer than"), std::string::npos) << e.what();
  }
  EXPECT_EQ(slurp(path), before);

  // A failure after the new content was written (here injected just before the replace).
  EXPECT_THROW(saveProjectFile(path, ProjectFile{}, {[] { throw std::runtime_error("disk gone"); }}),
               ProjectError);
  EXPECT_EQ(slurp(path), before);
  if (geteuid() != 0) {  // root writes into read-only folders anyway
    // Without write permission on the folder no temporary file can be made there. Permissions are
    // restored before checking the old file.
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_THROW(saveProjectFile(path, ProjectFile{}), ProjectError);
    fs::permissions(dir, fs::perms::owner_all);
    EXPECT_EQ(slurp(path), before);
  }
  // A folder that does not exist also gives a ProjectError.
  EXPECT_THROW(saveProjectFile(dir + "/no such folder/job.mrv", ProjectFile{}), ProjectError);
  // Only job.mrv may remain, so none of the failed saves above left a temporary file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "temporary file left";
}

TEST(ProjectFile, SavingKeepsPermissionsAndSymbolicLinks) {
  const std::string dir = testing::scratchDir("project_links");
  const std::string real = dir + "/real.mrv";
  const std::string link = dir + "/link.mrv";
  saveProjectFile(real, ProjectFile{});
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink("real.mrv", link);
  // Saving through the symbolic link writes the file it points at and leaves the link a link.
  saveProjectFile(link, threePictures());
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(readProjectFile(real), threePictures());
  // The restricted permissions of the real file are kept across the replace.
  EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// Files a user might be handed: each is refused with a reason or read as well as it can be,
// quickly and without reading more than the limit.
TEST(ProjectFile, HostileFilesAreRefusedOrReadWithinBounds) {
  const std::string dir = testing::scratchDir("project_hostile");
  // Builds each hostile file in place and returns its path, so the table rows can be written
  // inline.
  const auto make = [&](const std::string& name, const std::function<void(const std::string&)>& fill) {
    const std::string path = dir + "/" + name;
    fill(path);
    return path;
  };
  // A fixed seed makes the random junk the same on every run.
  std::mt19937 random(7);
  std::string junk(64 << 10, '\0');
  for (char& c : junk) c = static_cast<char>(random());
  // Without NUL bytes the same junk must be read, best effort, instead of being refused as binary
  // data.
  std::string junkWithoutNul = junk;
  for (char& c : junkWithoutNul) c = c == '\0' ? 'x' : c;
  std::string manySections;
  // 5000 sections go past the 4096-section limit that the message names.
  for (int i = 0; i < 5000; ++i) manySections += "[S" + std::to_string(i) + "]\nk=v\n";
  std::string manyPictures = "[Images]\n";
  for (int i = 1; i <= 3000; ++i) manyPictures += std::to_string(i) + "=/p" + std::to_string(i) + ".jpg\n";

  const struct {
    std::string path;
    const char* reason;  // empty: read, best effort
  } rows[] = {
      {make("sparse-1GB.mrv", [](const std::string& p) { fs::resize_file((spit(p, ""), p), 1ull << 30); }),
       "1073741824 bytes long"},
      {make("line-20MB.mrv", [](const std::string& p) { spit(p, "[Images]\n1=" + std::string(20 << 20, 'a')); }),
       "line 2 is longer than 65536 bytes"},
      {make("sections.mrv", [&](const std::string& p) { spit(p, manySections); }), "more than 4096 sections"},
      {make("junk.mrv", [&](const std::string& p) { spit(p, junk); }), "binary data"},
      {make("fifo.mrv", [](const std::string& p) { mkfifo(p.c_str(), 0600); }), "not a regular file"},
      {make("folder.mrv", [](const std::string& p) { fs::create_directory(p); }), "not a regular file"},
      {dir + "/missing.mrv", "No such file or directory"},
      {make("junk-text.mrv", [&](const std::string& p) { spit(p, junkWithoutNul); }), ""},
      {make("pictures.mrv", [&](const std::string& p) { spit(p, manyPictures); }), ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path);
    try {
      // Reaching this point means the read succeeded, which only rows with an empty reason may do.
      const ProjectFile p = readProjectFile(row.path);
      EXPECT_STREQ(row.reason, "");
    } catch (const ProjectError& e) {
      const std::string message = e.what();
      // Every refusal names the file and contains the row's reason.
      EXPECT_NE(message.find(row.path), std::string::npos) << message;
      EXPECT_NE(std::string(row.reason), "");
      EXPECT_NE(message.find(row.reason), std::string::npos) << message;
    }
  }
  EXPECT_EQ(readProjectFile(dir + "/pictures.mrv").pictures.size(), 3000u);
}

}  // namespace
}  // namespace moravel::project
