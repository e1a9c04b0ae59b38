// Temporary files of recordings: their names, the lock a live recording holds on them, and
// the sweep that removes what killed recordings left, and nothing else.
#include "job/run/partial_target.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "job/run/file_hold.h"
#include "job/run/leftover_files.h"
#include "job/run/recording_job.h"
#include "tests/support/folder_checks.h"
#include "tests/support/test_paths.h"

namespace moravel::run {
namespace {

namespace fs = std::filesystem;
using testing::lockable;
using testing::namesIn;

TEST(PartialNames, ReadBackWhatTheyWereMadeOf) {
  for (const std::string target : {"clip.avi", "my film.AVI", "a.b.avi", "clip", "x.part", ".avi", "7.avi"}) {
    for (const long pid : {1L, 4711L, 4194304L}) {
      const std::string name = partialFileName(target, pid);
      const auto parsed = parsePartialFileName(name);
      ASSERT_TRUE(parsed.has_value()) << name;
      EXPECT_EQ(parsed->targetName, target) << name;
      EXPECT_EQ(parsed->pid, pid) << name;
    }
  }
  EXPECT_EQ(partialFileName("clip.avi", 4711), ".clip.4711.part.avi");
}

TEST(PartialNames, OtherNamesAreNotOurs) {
  for (const std::string name :
       {".holiday.part.avi", ".holiday.12a.part.avi", "holiday.123.part.avi", ".holiday.0123.part.avi",
        ".holiday.123.part.avi.bak", ".holiday.-5.part.avi", ".holiday.123.avi", "..123.part.avi",
        ".holiday.1234567890.part.avi", ".holiday.123.PART.avi", "", "."}) {
    EXPECT_FALSE(parsePartialFileName(name).has_value()) << name;
  }
}

// Whether another open file could take the file's lock now.
TEST(PartialTargetFile, IsHeldFromCreationUntilCommittedOrRemoved) {
  const std::string dir = testing::scratchDir("partial_held");
  {
    PartialTarget partial(dir + "/clip.avi");
    ASSERT_TRUE(fs::exists(partial.path()));
    EXPECT_FALSE(lockable(partial.path()));
    // The writer replaces the file by a new one of the same name; the run holds that one.
    fs::remove(partial.path());
    std::ofstream(partial.path()) << "frames";
    EXPECT_TRUE(lockable(partial.path()));
    partial.hold();
    EXPECT_FALSE(lockable(partial.path()));
    partial.commit();
    EXPECT_TRUE(lockable(dir + "/clip.avi"));
  }
  EXPECT_EQ(fs::directory_iterator(dir)->path().filename(), "clip.avi");
}

// The id of a process that has ended.
long deadPid() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

void spit(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

TEST(Leftovers, OnlyUnheldFilesOfEndedRecordingsGo) {
  const std::string dir = testing::scratchDir("leftovers");
  const long dead = deadPid();
  const std::string unfinished("RIFF\0\0\0\0AVI \0\0\0\0", 16);
  const std::string finished = std::string("RIFF\x24\x10\0\0AVI LIST", 16);
  const auto part = [&](const std::string& target, long pid) { return partialFileName(target, pid); };

  // Left by ended recordings: the temporary file and, beside it, its unfinished scratch file.
  const std::set<std::string> leftovers = {part("a.avi", dead), "Moravela.avi", part("e.avi", dead),
                                           part("f.avi", dead), "Moravelf.avi", part("g.avi", dead)};
  spit(dir + "/" + part("a.avi", dead), "frames");
  spit(dir + "/Moravela.avi", unfinished + "frames");
  spit(dir + "/" + part("e.avi", dead), "");
  spit(dir + "/" + part("f.avi", dead), "");
  spit(dir + "/Moravelf.avi", "");  // its bytes never left the writer's buffer
  spit(dir + "/" + part("g.avi", dead), "");

  // Kept: held by a live recording, of a live process, not of our pattern, not ours.
  const std::set<std::string> kept = {part("b.avi", dead), "Moravelb.avi", part("c.avi", ::getpid()),
                                      "Moravelc.avi",      "Moravele.avi", "Moravelg.avi",
                                      "Moravelh.avi",      ".holiday.part.avi", "holiday.123.part.avi",
                                      ".holiday.0123.part.avi", part("i.avi", dead), part("j.avi", dead),
                                      "linked.avi"};
  spit(dir + "/" + part("b.avi", dead), "frames");
  FileHold heldPart;
  ASSERT_EQ(heldPart.create(dir + "/" + part("b.avi", dead)), 0);
  spit(dir + "/Moravelb.avi", unfinished);
  spit(dir + "/" + part("c.avi", ::getpid()), "frames");
  spit(dir + "/Moravelc.avi", unfinished);
  spit(dir + "/Moravele.avi", finished);  // a user's finished video of that name
  spit(dir + "/Moravelg.avi", unfinished);
  FileHold heldScratch;
  ASSERT_EQ(heldScratch.create(dir + "/Moravelg.avi"), 0);
  spit(dir + "/Moravelh.avi", unfinished);  // no temporary file of h.avi beside it
  for (const char* name : {".holiday.part.avi", "holiday.123.part.avi", ".holiday.0123.part.avi"}) {
    spit(dir + "/" + name, "a user's file");
  }
  fs::create_directory(dir + "/" + part("i.avi", dead));
  spit(dir + "/linked.avi", "a user's file");
  fs::create_symlink(dir + "/linked.avi", dir + "/" + part("j.avi", dead));

  std::set<std::string> removed;
  for (const std::string& path : removeLeftovers(dir)) removed.insert(fs::path(path).filename().string());
  EXPECT_EQ(removed, leftovers);
  EXPECT_EQ(namesIn(dir), kept);
  EXPECT_EQ(removeLeftovers(dir).size(), 0u);
}

}  // namespace
}  // namespace moravel::run
