// The child process of runIsolated: it dies with the process that started it, holds none of
// its files, is bounded in CPU time and file size, and a stop check ends it at once.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <QByteArrayList>

#include "engine/picture/isolated_call.h"

namespace moravel {
namespace {

using Clock = std::chrono::steady_clock;

// The children of process parent, from /proc.
std::vector<pid_t> childrenOf(pid_t parent) {
  std::vector<pid_t> found;
  DIR* proc = ::opendir("/proc");
  if (!proc) return found;
  while (const dirent* entry = ::readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
    if (pid <= 0) continue;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    pid_t ppid = 0;
    rest >> state >> ppid;
    if (ppid == parent) found.push_back(pid);
  }
  ::closedir(proc);
  return found;
}

// Forks a process that runs work through runIsolated and exits; returns its pid and that of
// the child runIsolated started, once it runs.
std::pair<pid_t, pid_t> startIntermediate(std::function<QByteArray()> work, int timeoutMs) {
  const pid_t intermediate = ::fork();
  if (intermediate == 0) {
    runIsolated(work, timeoutMs, 16);
    ::_exit(0);
  }
  pid_t child = -1;
  for (const auto until = Clock::now() + std::chrono::seconds(10); child < 0 && Clock::now() < until;) {
    const std::vector<pid_t> children = childrenOf(intermediate);
    if (!children.empty()) child = children.front();
    else std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return {intermediate, child};
}

// Waits for a child of ours to end; how it ended, or -1 when it still ran after limit.
int waitFor(pid_t pid, std::chrono::milliseconds limit) {
  for (const auto until = Clock::now() + limit; Clock::now() < until;) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return -1;
}

TEST(IsolatedChild, DiesWithTheProcessThatStartedIt) {
  // Orphans come to this process, so that it sees them end.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  const auto [intermediate, child] = startIntermediate([]() -> QByteArray { ::sleep(60); return {}; }, 60000);
  ASSERT_GT(child, 0);
  ::kill(intermediate, SIGKILL);
  ASSERT_EQ(::waitpid(intermediate, nullptr, 0), intermediate);
  const int status = waitFor(child, std::chrono::seconds(1));
  ASSERT_NE(status, -1) << "the child outlived its parent by a second";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

TEST(IsolatedChild, RunsOutOfCpuTimeWhenNobodyWatchesTheClock) {
  // The parent is stopped (as by Ctrl+Z) and cannot enforce its wall-clock limit of 0.5 s;
  // the child's CPU limit (the time limit rounded down, plus two seconds) still ends it.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  const auto [intermediate, child] = startIntermediate([]() -> QByteArray { for (std::atomic<unsigned> spins{0};;) spins.fetch_add(1); }, 500);
  ASSERT_GT(child, 0);
  ::kill(intermediate, SIGSTOP);
  // Its parent cannot reap it: once the child has ended it stays a zombie.
  const auto started = Clock::now();
  bool ended = false;
  while (!ended && Clock::now() - started < std::chrono::seconds(30)) {
    std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
    std::string line;
    std::getline(stat, line);
    ended = line.empty() || line.substr(line.rfind(')') + 2, 1) == "Z";
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(ended) << "still running after 30 s";
  ::kill(intermediate, SIGKILL);
  ::waitpid(intermediate, nullptr, 0);
  ::waitpid(child, nullptr, WNOHANG);
}

// Beside 0-2 and its result pipe, what the child inherits leads to /dev/null: it holds no
// file of the parent's, so a lock the parent lets go of is free at once (the next recording
// can sweep a part file a killed one left).
TEST(IsolatedChild, HoldsNoneOfItsParentsFiles) {
  char path[] = "/tmp/isolated-held-XXXXXX";
  const int held = ::mkstemp(path);  // no close-on-exec: a fork copies it
  ASSERT_GE(held, 3);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  QByteArray listing;
  std::thread run([&] {
    const auto result = runIsolated(
        [] {
          QByteArray list;
          DIR* fds = ::opendir("/proc/self/fd");
          const int own = ::dirfd(fds);
          while (const dirent* entry = ::readdir(fds)) {
            if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == own) continue;
            char target[4096] = {};
            ::readlink(("/proc/self/fd/" + std::string(entry->d_name)).c_str(), target, sizeof target - 1);
            list += QByteArray(entry->d_name) + ' ' + target + '\n';
          }
          ::closedir(fds);
          ::usleep(1000000);  // holding on, were it holding anything
          return list;
        },
        10000, 10000);
    listing = result.output.value_or("failed: " + QByteArray::fromStdString(result.failure));
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ::close(held);
  const int again = ::open(path, O_RDWR);
  EXPECT_EQ(::flock(again, LOCK_EX | LOCK_NB), 0) << "the child still holds the locked file";
  ::close(again);
  run.join();
  ::unlink(path);

  int others = 0;
  for (const QByteArray& line : listing.trimmed().split('\n')) {
    const QList<QByteArray> fields = line.split(' ');
    ASSERT_EQ(fields.size(), 2) << listing.constData();
    EXPECT_NE(fields[1], QByteArray(path)) << listing.constData();
    if (fields[0].toInt() > 2 && fields[1] != "/dev/null") ++others;
  }
  EXPECT_EQ(others, 1) << "only the result pipe: " << listing.constData();
}

TEST(IsolatedChild, MayWriteNoFileAndUseBoundedCpuTime) {
  char folder[] = "/tmp/isolated-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const std::string file = std::string(folder) + "/written";
  const auto result = runIsolated(
      [&] {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit cpu{}, size{};
        ::getrlimit(RLIMIT_CPU, &cpu);
        ::getrlimit(RLIMIT_FSIZE, &size);
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        const bool wrote = fd >= 0 && ::write(fd, "x", 1) == 1;
        if (fd >= 0) ::close(fd);
        return QByteArray::number(static_cast<qulonglong>(cpu.rlim_cur)) + ' ' +
               QByteArray::number(static_cast<qulonglong>(size.rlim_cur)) + ' ' + (wrote ? "wrote" : "refused");
      },
      3000, 1000);
  ::unlink(file.c_str());
  ::rmdir(folder);
  ASSERT_TRUE(result.output) << result.failure;
  const QList<QByteArray> fields = result.output->split(' ');
  ASSERT_EQ(fields.size(), 3);
  EXPECT_EQ(fields[0].toULongLong(), 5u) << "CPU seconds for a 3 s limit";
  EXPECT_EQ(fields[1].toULongLong(), 0u);
  EXPECT_EQ(fields[2], "refused");
}

TEST(IsolatedChild, AStopCheckEndsASleepingChildAtOnce) {
  const auto started = Clock::now();
  const IsolatedStopCheck stop([&] { return Clock::now() - started > std::chrono::milliseconds(100); });
  const auto result = runIsolated([]() -> QByteArray { ::sleep(30); return "late"; }, 30000, 100);
  const auto took = Clock::now() - started;
  EXPECT_FALSE(result.output);
  EXPECT_TRUE(result.stopped);
  EXPECT_LT(took, std::chrono::milliseconds(600));
  EXPECT_TRUE(result.failure.find("stopped") != std::string::npos) << result.failure;
}

// A window asking the user whether to stop takes its time; the child's limit is its own.
TEST(IsolatedChild, TimeSpentInTheStopCheckDoesNotCountAgainstTheChild) {
  bool asked = false;
  const IsolatedStopCheck slow([&] {
    if (!asked) std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    asked = true;
    return false;
  });
  const auto result = runIsolated([] { ::usleep(300000); return QByteArray("done"); }, 1000, 100);
  ASSERT_TRUE(result.output) << result.failure;
  EXPECT_EQ(*result.output, "done");
}

// Outside a check's life, calls run to their end.
TEST(IsolatedChild, WithoutAStopCheckRunsToTheEnd) {
  const auto result = runIsolated([] { ::usleep(200000); return QByteArray("done"); }, 10000, 100);
  ASSERT_TRUE(result.output) << result.failure;
  EXPECT_EQ(*result.output, "done");
  EXPECT_FALSE(result.stopped);
}


// A background thread inside a library holds the fork gate: the child is made only once it
// has let go, so its copy of the process never sees the call half done.
TEST(IsolatedChild, WaitsForTheForkGate) {
  std::atomic<bool> holding{false};
  std::atomic<bool> letGo{false};
  std::thread background([&] {
    const std::lock_guard<std::mutex> inLibrary(forkGate());
    holding = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    letGo = true;
  });
  while (!holding) std::this_thread::yield();
  const IsolatedResult result =
      runIsolated([&] { return QByteArray(letGo ? "after" : "during"); }, 5000, 16);
  background.join();
  ASSERT_TRUE(result.output.has_value()) << result.failure;
  EXPECT_EQ(*result.output, QByteArray("after"));
}

// A child that converts a metafile of its own starts a child in turn; the gate its fork left
// locked does not stop it.
TEST(IsolatedChild, ChildStartsAChildOfItsOwn) {
  const IsolatedResult result = runIsolated(
      [] { return runIsolated([] { return QByteArray("inner"); }, 5000, 16).output.value_or("none"); }, 10000, 16);
  ASSERT_TRUE(result.output.has_value()) << result.failure;
  EXPECT_EQ(*result.output, QByteArray("inner"));
}

}  // namespace
}  // namespace moravel
