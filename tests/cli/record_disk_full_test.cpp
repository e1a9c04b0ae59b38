// moravel-record onto a disk that fills up part-way: a real small file system (tmpfs,
// mounted when the tests run as root). The message names the target and the reason, the
// older file of the target's name stays, nothing is left behind and the space is free again.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/cli/recorder_helpers.h"
#include "tests/support/small_disk.h"
#include "tests/support/folder_checks.h"
#include "tests/support/test_paths.h"

namespace moravel {
namespace {

using testing::lockable;
using testing::namesIn;

namespace fs = std::filesystem;
using namespace clitest;

TEST(RecorderDiskFull, NamesTheTargetAndKeepsWhatWasThere) {
  struct Case {
    const char* step;
    std::vector<std::string> mode;
    int pictures;  // of 900 KB a frame, onto 3 MB
  };
  const Case cases[] = {{"on the fly", {}, 5},
                        {"scratch file", {"--scratch"}, 5},
                        {"save step (the scratch file fits, the video beside it does not)", {"--scratch"}, 3}};
  const std::string pictures = testing::scratchDir("cli_disk_full_pictures");
  const std::string picture = solidPicture(pictures + "/p.bmp", "teal", 640, 480);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    const testing::SmallDisk disk("cli_disk_full", "3m");
    if (!disk.mounted()) GTEST_SKIP() << disk.reason();
    const std::string target = disk.path() + "/clip.avi";
    spit(target, "an older video");
    const auto freeBefore = disk.freeBytes();

    std::vector<std::string> args = {"-o", target, "-W", "640", "-H", "480"};
    args.insert(args.end(), c.mode.begin(), c.mode.end());
    args.insert(args.end(), static_cast<std::size_t>(c.pictures), picture);
    const ProcessResult r = record(args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "moravel-record: Cannot write \"" + target + "\": No space left on device\n");
    EXPECT_EQ(slurp(target), "an older video");
    EXPECT_EQ(namesIn(disk.path()), std::set<std::string>{"clip.avi"});
    EXPECT_EQ(disk.freeBytes(), freeBefore);

    // A small job fits onto the same disk afterwards.
    const std::string small = disk.path() + "/small.avi";
    const ProcessResult again = record({"-o", small, "-W", "64", "-H", "48", picture, picture});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(testing::decodeVideoFrames(small, "rgb24", 64, 48).size(), 2u);
  }
}

// A target that cannot be made says so with the system's reason, in every mode and kind.
TEST(RecorderDiskFull, ATargetOnAReadOnlyDiskNamesTheReason) {
  const std::string pictures = testing::scratchDir("cli_read_only_pictures");
  const std::string picture = solidPicture(pictures + "/p.bmp", "teal", 64, 48);
  testing::SmallDisk disk("cli_read_only", "1m");
  if (!disk.mounted()) GTEST_SKIP() << disk.reason();
  ASSERT_TRUE(disk.makeReadOnly());
  for (const auto& [name, mode] : {std::pair{"clip.avi", ""}, std::pair{"clip.avi", "--scratch"},
                                   std::pair{"clip.mp4", ""}}) {
    const std::string target = disk.path() + "/" + name;
    std::vector<std::string> args = {"-o", target, "-W", "64", "-H", "48", picture};
    if (*mode != 0) args.push_back(mode);
    const ProcessResult r = record(args);
    EXPECT_EQ(r.exitCode, 1) << name << " " << mode;
    EXPECT_EQ(r.err, "moravel-record: Cannot create \"" + target + "\": Read-only file system\n") << mode;
  }
}

}  // namespace
}  // namespace moravel
