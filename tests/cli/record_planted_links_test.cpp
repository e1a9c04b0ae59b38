// Another user who may write to the output's folder (a shared group folder) plants symbolic
// links at the names a recording uses and races to swap its files for links while it runs.
// The file the links point at stays untouched, and the recording either succeeds or names
// the reason.
#include <dirent.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/recorder_helpers.h"

namespace moravel {
namespace {

namespace fs = std::filesystem;
using namespace clitest;

constexpr uid_t kOtherUser = 65534;
constexpr gid_t kSharedGroup = 65534;

// As the other user: swaps every hidden file in dir for a link to victim, again and again,
// until killed.
pid_t startSwapping(const std::string& dir, const std::string& victim) {
  const pid_t child = ::fork();
  if (child != 0) return child;
  if (::setgroups(0, nullptr) != 0 || ::setgid(kSharedGroup) != 0 || ::setuid(kOtherUser) != 0) ::_exit(3);
  for (;;) {
    DIR* folder = ::opendir(dir.c_str());
    if (folder == nullptr) ::_exit(4);
    while (const dirent* entry = ::readdir(folder)) {
      if (entry->d_name[0] != '.' || std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) {
        continue;
      }
      const std::string path = dir + "/" + entry->d_name;
      struct stat st {};
      if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) continue;
      ::unlink(path.c_str());
      ::symlink(victim.c_str(), path.c_str());
    }
    ::closedir(folder);
  }
}

// Removes a folder and everything in it when the test ends, however it ends.
struct RemoveAtEnd {
  std::string path;
  ~RemoveAtEnd() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

TEST(PlantedLinks, TheLinkedFileStaysUntouchedInBothModes) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as a second user";
  // In /tmp, not the build tree: the other user must reach the folder whatever the
  // permissions of the folders the checkout lies in.
  char pattern[] = "/tmp/moravel-planted-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string base = pattern;
  const RemoveAtEnd removeBase{base};
  const std::string privateDir = base + "/private";
  fs::create_directory(privateDir);
  ::chmod(privateDir.c_str(), 0700);
  const std::string victim = privateDir + "/secret";
  spit(victim, "root's own secret");
  ::chmod(victim.c_str(), 0600);
  ::chmod(base.c_str(), 0755);

  std::vector<std::string> pictures;
  for (int i = 0; i < 4; ++i) {
    pictures.push_back(solidPicture(base + "/p" + std::to_string(i) + ".bmp", i % 2 ? "red" : "navy", 640, 480));
  }
  for (const bool scratch : {false, true}) {
    SCOPED_TRACE(scratch ? "through the scratch file" : "on the fly");
    const std::string shared = base + (scratch ? "/shared_scratch" : "/shared");
    fs::create_directory(shared);
    ASSERT_EQ(::chown(shared.c_str(), 0, kSharedGroup), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 02775), 0);
    // Links planted in advance at the names earlier versions used.
    for (const std::string& name : {std::string("Moravelclip.avi"), std::string(".clip.1.part.avi")}) {
      fs::create_symlink(victim, shared + "/" + name);
    }
    const pid_t swapper = startSwapping(shared, victim);
    for (int run = 0; run < 6; ++run) {
      std::vector<std::string> args = {"-o", shared + "/clip.avi", "-W", "320", "-H", "240", "-t", "100"};
      if (scratch) args.push_back("--scratch");
      for (int i = 0; i < 10; ++i) args.insert(args.end(), pictures.begin(), pictures.end());
      const testing::ProcessResult r = record(args);
      if (r.exitCode != 0) {
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find(shared + "/clip.avi"), std::string::npos) << r.err;
      }
      EXPECT_EQ(slurp(victim), "root's own secret");
    }
    int status = 0;
    ASSERT_EQ(::waitpid(swapper, &status, WNOHANG), 0) << "the other user could not get at the folder";
    ::kill(swapper, SIGKILL);
    ::waitpid(swapper, &status, 0);
    struct stat st {};
    ASSERT_EQ(::stat(victim.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(slurp(victim), "root's own secret");
  }
}

}  // namespace
}  // namespace moravel
