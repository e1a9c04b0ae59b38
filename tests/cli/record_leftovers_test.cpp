// A recorder killed outright (SIGKILL) cannot remove its temporary and scratch files. While
// it lives they are locked and other recordings into the folder leave them alone; once it is
// gone, the next recording into the folder removes them, and nothing of the user's.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "job/run/partial_target.h"
#include "tests/cli/recorder_helpers.h"
#include "tests/support/folder_checks.h"
#include "tests/support/test_paths.h"

namespace moravel {
namespace {

using testing::lockable;
using testing::namesIn;

namespace fs = std::filesystem;
using namespace clitest;

// The recorder's temporary files in dir.
std::set<std::string> temporariesIn(const std::string& dir) {
  std::set<std::string> names;
  for (const std::string& name : namesIn(dir)) {
    if (run::parseTemporaryFileName(name)) names.insert(name);
  }
  return names;
}

// The count a progress bar "[##--] 12/400 pictures ..." shows last; 0 when none.
int picturesDone(const std::string& text) {
  const std::size_t end = text.rfind("/400 pictures");
  if (end == std::string::npos) return 0;
  const std::size_t start = text.rfind("] ", end);
  return start == std::string::npos ? 0 : std::atoi(text.c_str() + start + 2);
}

TEST(RecorderLeftovers, AKilledRecordingsFilesGoWithTheNextRecordingIntoTheFolder) {
  for (const bool scratch : {false, true}) {
    SCOPED_TRACE(scratch ? "through the scratch file" : "on the fly");
    const std::string dir = testing::scratchDir("cli_leftovers");
    const std::string pictures = testing::scratchDir("cli_leftovers_pictures");
    // Big pictures into small frames: slow enough to be caught half-way, cheap on disk.
    const std::string big = solidPicture(pictures + "/big.bmp", "olive", 2400, 1800);
    const std::string small = solidPicture(pictures + "/small.bmp", "navy", 16, 16);
    const std::set<std::string> users = {".clip.part.avi", "clip.123.part.avi", ".clip.0123.part.avi",
                                         "Moravelother.avi", "Moravelclip.avi"};
    for (const std::string& name : users) spit(dir + "/" + name, "the user's");

    std::vector<std::string> args = {kRecorder, "-o", dir + "/clip.avi", "-W", "32", "-H", "24", "-t", "40"};
    if (scratch) args.push_back("--scratch");
    args.insert(args.end(), 400, big);
    testing::TerminalProcess recorder(args);
    ASSERT_TRUE(recorder.started());
    ASSERT_TRUE(recorder.readUntil([](const std::string& text) { return picturesDone(text) >= 1; }, 120000))
        << recorder.text();
    recorder.signal(SIGSTOP);  // alive, holding its files, going nowhere

    const std::set<std::string> leftovers = temporariesIn(dir);
    ASSERT_EQ(leftovers.size(), scratch ? 2u : 1u);
    for (const std::string& name : leftovers) EXPECT_FALSE(lockable(dir + "/" + name)) << name;

    const ProcessResult beside = record({"-o", dir + "/first.avi", small});
    ASSERT_EQ(beside.exitCode, 0) << beside.err;
    for (const std::string& name : leftovers) EXPECT_TRUE(fs::exists(dir + "/" + name)) << name;

    recorder.signal(SIGKILL);
    recorder.finish(120000);
    for (const std::string& name : leftovers) EXPECT_TRUE(fs::exists(dir + "/" + name)) << name;

    const ProcessResult next = record({"-o", dir + "/second.avi", small});
    ASSERT_EQ(next.exitCode, 0) << next.err;
    std::set<std::string> expected = users;
    expected.insert({"first.avi", "second.avi"});
    EXPECT_EQ(namesIn(dir), expected);
  }
}

}  // namespace
}  // namespace moravel
