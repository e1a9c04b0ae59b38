// Temporary files of recordings: their names, how they are made in a folder others may write
// to, the lock a live recording holds on them, and the sweep that removes what killed
// recordings left, and nothing else.
#include "job/run/partial_target.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <atomic>
#include <set>
#include <thread>
#include <string>

#include "engine/avi/reserved_outputs.h"
#include "job/run/leftover_files.h"
#include "job/run/recording_job.h"
#include "job/run/recording_run.h"
#include "job/system/exclusive_file.h"
#include "tests/support/folder_checks.h"
#include "tests/support/test_paths.h"

namespace moravel::run {
namespace {

namespace fs = std::filesystem;
using testing::lockable;
using testing::namesIn;

void spit(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(TemporaryNames, ReadBackTheirProcessAndRoleAndFitAFileSystem) {
  const std::string longStem(240, 'x');
  const std::string cyrillic = std::string(120, 'a') + "\xd0\x9a\xd0\xb8\xd0\xbd\xd0\xbe\xd0\xbf\xd0\xbb\xd0\xb5\xd0\xbd\xd0\xba\xd0\xb0" +
                               std::string(100, 'b');
  for (const std::string& target :
       {std::string("clip.avi"), std::string("my film.AVI"), std::string("a.b.avi"), std::string("clip"),
        std::string("x.part"), std::string(".avi"), std::string("7.avi"), longStem + ".avi", cyrillic + ".avi",
        "a." + std::string(250, 'e')}) {
    for (const long pid : {1L, 4711L, 4194304L}) {
      for (const TemporaryRole role : {TemporaryRole::Part, TemporaryRole::Scratch}) {
        const std::string name = temporaryFileName(target, pid, "qwertyuiop", role);
        EXPECT_LE(name.size(), 255u) << name;
        EXPECT_EQ(name[0], '.');
        const auto parsed = parseTemporaryFileName(name);
        ASSERT_TRUE(parsed.has_value()) << name;
        EXPECT_EQ(parsed->pid, pid) << name;
        EXPECT_EQ(parsed->role, role) << name;
      }
    }
  }
  EXPECT_EQ(temporaryFileName("clip.avi", 4711, "qwertyuiop", TemporaryRole::Part), ".clip.4711.qwertyuiop.part.avi");
  EXPECT_EQ(temporaryFileName("clip.avi", 4711, "qwertyuiop", TemporaryRole::Scratch),
            ".clip.4711.qwertyuiop.scratch.avi");
  // A name cut to fit keeps whole UTF-8 characters.
  const std::string cut = temporaryFileName(std::string(200, 'a') + "\xd0\x9a\xd0\x9a\xd0\x9a\xd0\x9a\xd0\x9a" +
                                                std::string(60, 'b') + ".avi",
                                            4194304, "qwertyuiop", TemporaryRole::Scratch);
  EXPECT_EQ(std::count_if(cut.begin(), cut.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0xC0; }) * 2,
            std::count_if(cut.begin(), cut.end(), [](char c) { return (static_cast<unsigned char>(c) & 0x80) != 0; }));
  // The video of earlier versions, named without a token.
  ASSERT_TRUE(parseTemporaryFileName(".clip.4711.part.avi").has_value());
  EXPECT_EQ(parseTemporaryFileName(".clip.4711.part.avi")->pid, 4711);
}

TEST(TemporaryNames, OtherNamesAreNotOurs) {
  for (const std::string name :
       {".holiday.part.avi", ".holiday.12a.part.avi", "holiday.123.part.avi", ".holiday.0123.part.avi",
        ".holiday.123.part.avi.bak", ".holiday.-5.part.avi", ".holiday.123.avi", "..123.part.avi",
        ".holiday.1234567890.part.avi", ".holiday.123.PART.avi", "", ".", "Moravelholiday.avi",
        ".holiday.123.scratch.avi", ".holiday.123.qwertyuio.scratch.avi", ".holiday.123.QWERTYUIOP.scratch.avi",
        "holiday.123.qwertyuiop.scratch.avi"}) {
    EXPECT_FALSE(parseTemporaryFileName(name).has_value()) << name;
  }
}

TEST(UniqueFiles, ANameThatIsTakenIsSkippedAndWhatItPointsAtStaysUntouched) {
  const std::string dir = testing::scratchDir("unique_files");
  const std::string victim = dir + "/victim";
  spit(victim, "precious");
  int attempts = 0;
  std::string path;
  // Three planted names first: a symbolic link, a dangling one and a plain file.
  const FileDescriptor fd(createUniqueFile(
      [&](const std::string& token) {
        ++attempts;
        const std::string name = dir + "/planted" + std::to_string(attempts);
        if (attempts == 1) fs::create_symlink(victim, name);
        if (attempts == 2) fs::create_symlink(dir + "/nowhere", name);
        if (attempts == 3) spit(name, "someone's");
        return attempts <= 3 ? name : dir + "/" + token;
      },
      0600, path));
  ASSERT_GE(fd.get(), 0);
  EXPECT_EQ(attempts, 4);
  EXPECT_EQ(fs::path(path).filename().string().size(), 10u);
  ASSERT_EQ(::write(fd.get(), "video", 5), 5);
  EXPECT_EQ(slurp(victim), "precious");
  EXPECT_FALSE(fs::exists(dir + "/nowhere"));
  EXPECT_EQ(slurp(dir + "/planted3"), "someone's");
}

TEST(PartialTargetFile, IsHeldAndReservedFromCreationUntilCommittedOrRemoved) {
  const std::string dir = testing::scratchDir("partial_held");
  std::string path;
  {
    PartialTarget partial(dir + "/clip.avi");
    path = partial.path();
    ASSERT_TRUE(fs::exists(path));
    EXPECT_TRUE(parseTemporaryFileName(fs::path(path).filename().string()).has_value());
    EXPECT_FALSE(lockable(path));
    EXPECT_TRUE(avi::isReservedOutput(path));
  }
  EXPECT_FALSE(fs::exists(path));
  EXPECT_FALSE(avi::isReservedOutput(path));
  {
    PartialTarget partial(dir + "/clip.avi");
    path = partial.path();
    partial.commit();
  }
  EXPECT_EQ(namesIn(dir), std::set<std::string>{"clip.avi"});
  EXPECT_FALSE(avi::isReservedOutput(path));
}

TEST(PartialTargetFile, ReplacingAFileKeepsItsPermissionsAndGroup) {
  const std::string dir = testing::scratchDir("partial_mode");
  for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0664}}) {
    spit(dir + "/clip.avi", "old");
    ASSERT_EQ(::chmod((dir + "/clip.avi").c_str(), mode), 0);
    const gid_t group = ::geteuid() == 0 ? 65534 : ::getegid();
    if (::geteuid() == 0) {
      ASSERT_EQ(::chown((dir + "/clip.avi").c_str(), static_cast<uid_t>(-1), group), 0);
    }
    {
      PartialTarget partial(dir + "/clip.avi");
      partial.commit();
    }
    struct stat after {};
    ASSERT_EQ(::stat((dir + "/clip.avi").c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, mode);
    EXPECT_EQ(after.st_gid, group);
    EXPECT_EQ(slurp(dir + "/clip.avi"), "");
  }
}

TEST(PartialTargetFile, ACommitRefusesAFilePutInPlaceOfOurs) {
  const std::string dir = testing::scratchDir("partial_swapped");
  spit(dir + "/victim", "precious");
  PartialTarget partial(dir + "/clip.avi");
  fs::remove(partial.path());
  fs::create_symlink(dir + "/victim", partial.path());
  EXPECT_THROW(partial.commit(), RecordingError);
  EXPECT_FALSE(fs::exists(dir + "/clip.avi"));
  EXPECT_EQ(slurp(dir + "/victim"), "precious");
}

TEST(PartialTargetFile, ATargetNameNearTheLimitGetsAShorterTemporaryName) {
  const std::string dir = testing::scratchDir("partial_long");
  const std::string target = dir + "/" + std::string(251, 'n') + ".avi";
  PartialTarget partial(target);
  EXPECT_LE(fs::path(partial.path()).filename().string().size(), 255u);
  partial.commit();
  EXPECT_TRUE(fs::exists(target));
}

// The id of a process that has ended.
long deadPid() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

// A live process that is no recorder: its id stands for one a crashed recorder had and the
// system gave to another program since.
class OtherProcess {
 public:
  OtherProcess() : pid_(::fork()) {
    if (pid_ == 0) {
      ::pause();
      ::_exit(0);
    }
  }
  ~OtherProcess() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  OtherProcess(const OtherProcess&) = delete;
  OtherProcess& operator=(const OtherProcess&) = delete;
  long pid() const { return pid_; }

 private:
  pid_t pid_;
};

// The lock alone decides: an unheld file goes whatever process its name gives (ended, alive
// under another program, this one), a held one stays.
TEST(Leftovers, OnlyUnheldFilesGoWhateverProcessTheirNamesGive) {
  const std::string dir = testing::scratchDir("leftovers");
  const long dead = deadPid();
  const OtherProcess other;
  ASSERT_GT(other.pid(), 0);
  const auto name = [](const std::string& target, long pid, TemporaryRole role) {
    return temporaryFileName(target, pid, "qwertyuiop", role);
  };
  const TemporaryRole part = TemporaryRole::Part, scratch = TemporaryRole::Scratch;

  // Left by recordings that crashed: videos and scratch files, empty or not, an earlier
  // version's video, and files whose process id now belongs to a live process.
  const std::set<std::string> leftovers = {name("a.avi", dead, part),        name("a.avi", dead, scratch),
                                           name("f.avi", dead, part),        name("f.avi", dead, scratch),
                                           ".e." + std::to_string(dead) + ".part.avi",
                                           name("r.avi", other.pid(), part), name("r.avi", other.pid(), scratch),
                                           name("s.avi", ::getpid(), part)};
  for (const std::string& leftover : leftovers) spit(dir + "/" + leftover, leftover[1] == 'f' ? "" : "frames");

  // Kept: held by a live recording (whatever id its name gives), not of our pattern (a
  // user's file whose name is like ours or like earlier scratch names), a folder, a
  // symbolic link.
  const std::set<std::string> kept = {name("b.avi", dead, part),        name("b.avi", dead, scratch),
                                      name("c.avi", other.pid(), part), name("c.avi", ::getpid(), scratch),
                                      "Moravela.avi",                   ".holiday.part.avi",
                                      "holiday.123.part.avi",           ".holiday.0123.part.avi",
                                      name("i.avi", dead, part),        name("j.avi", dead, part),
                                      "linked.avi"};
  std::vector<FileDescriptor> held;
  for (const std::string& file : kept) {
    if (file.rfind(".i.", 0) == 0 || file.rfind(".j.", 0) == 0 || file == "linked.avi") continue;
    spit(dir + "/" + file, "a user's file");
  }
  for (const std::string& file : {name("b.avi", dead, part), name("b.avi", dead, scratch),
                                  name("c.avi", other.pid(), part), name("c.avi", ::getpid(), scratch)}) {
    held.emplace_back(::open((dir + "/" + file).c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_EQ(::flock(held.back().get(), LOCK_EX | LOCK_NB), 0);
  }
  fs::create_directory(dir + "/" + name("i.avi", dead, part));
  spit(dir + "/linked.avi", "a user's file");
  fs::create_symlink(dir + "/linked.avi", dir + "/" + name("j.avi", dead, part));

  std::set<std::string> removed;
  for (const std::string& path : removeLeftovers(dir)) removed.insert(fs::path(path).filename().string());
  EXPECT_EQ(removed, leftovers);
  EXPECT_EQ(namesIn(dir), kept);
  EXPECT_EQ(removeLeftovers(dir).size(), 0u);
  EXPECT_EQ(slurp(dir + "/Moravela.avi"), "a user's file");
}

// Sweeps by another recording at any moment take nothing of a live recording's: its files
// are locked from the start, and one a sweep takes before its lock is made again.
TEST(Leftovers, SweepsBesideALiveRecordingTakeNothingOfIts) {
  const std::string dir = testing::scratchDir("leftovers_beside");
  std::atomic<bool> done{false};
  std::thread sweeper([&] {
    while (!done) removeLeftovers(dir);
  });
  for (int i = 0; i < 5000; ++i) {
    const TemporaryFile file(dir, "clip.avi", TemporaryRole::Part, dir + "/clip.avi");
    EXPECT_TRUE(fs::exists(file.path())) << i;
    EXPECT_FALSE(testing::lockable(file.path())) << i;
  }
  done = true;
  sweeper.join();
}

}  // namespace
}  // namespace moravel::run
