// The decoder's child process (runIsolated, moravel-decoder): it dies with the process that
// started it, holds nothing of its parent's but its input and result pipe, is bounded in CPU
// time and file size, a stop check ends it at once, and it runs under the system-call
// filter: every forbidden action kills it before it has any effect.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/engine_error.h"
#include "engine/picture/heif_decode.h"
#include "engine/picture/isolated_call.h"
#include "engine/picture/metafile_convert.h"
#include "engine/picture/picture.h"
#include "engine/picture/picture_kinds.h"
#include "tests/engine/picture_test_support.h"
#include "tests/support/test_paths.h"

namespace moravel {
namespace {

using Clock = std::chrono::steady_clock;
using testing::media;

IsolatedResult run(const std::string& work, const std::string& input, int timeoutMs = 10000,
                   qsizetype maxOutput = 1000) {
  return runIsolated(work, reinterpret_cast<const std::uint8_t*>(input.data()), input.size(), timeoutMs, maxOutput);
}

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

// The first child of parent that appears within ten seconds; -1 when none does.
pid_t awaitChild(pid_t parent) {
  for (const auto until = Clock::now() + std::chrono::seconds(10); Clock::now() < until;) {
    const std::vector<pid_t> children = childrenOf(parent);
    if (!children.empty()) return children.front();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return -1;
}

std::string fileText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The value of a "Name:\tvalue" line of /proc/<pid>/status.
std::string statusField(pid_t pid, const std::string& name) {
  std::istringstream status(fileText("/proc/" + std::to_string(pid) + "/status"));
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(name + ":", 0) == 0) {
      const std::size_t value = line.find_first_not_of(" \t", name.size() + 1);
      return value == std::string::npos ? std::string() : line.substr(value);
    }
  }
  return {};
}

// A work of each decoder program: moravel-decoder's, moravel-heif-decoder's.
constexpr const char* kProgramsWork[] = {"wmf", "heif-info"};

// Runs the check work on input in the program that runs the work asked.
IsolatedResult runIn(const std::string& asked, const std::string& check, const std::string& input,
                     int timeoutMs = 10000) {
  setIsolatedForTesting({0, check, input});
  IsolatedResult result = run(asked, "", timeoutMs);
  setIsolatedForTesting({});
  return result;
}

// Forks a process that runs the work through runIsolated and exits; returns its pid and that
// of the child runIsolated started, once it runs.
std::pair<pid_t, pid_t> startIntermediate(const std::string& work, const std::string& input, int timeoutMs) {
  const pid_t intermediate = ::fork();
  if (intermediate == 0) {
    run(work, input, timeoutMs);
    ::_exit(0);
  }
  return {intermediate, awaitChild(intermediate)};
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
  const auto [intermediate, child] = startIntermediate("check-sleep", "60000", 60000);
  ASSERT_GT(child, 0);
  // At work (under its filter), long past asking for the signal.
  for (const auto until = Clock::now() + std::chrono::seconds(10);
       statusField(child, "Seccomp") != "2" && Clock::now() < until;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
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
  const auto [intermediate, child] = startIntermediate("check-spin", "", 500);
  ASSERT_GT(child, 0);
  ::kill(intermediate, SIGSTOP);
  // Its parent cannot reap it: once the child has ended it stays a zombie.
  const auto started = Clock::now();
  bool ended = false;
  while (!ended && Clock::now() - started < std::chrono::seconds(30)) {
    const std::string line = fileText("/proc/" + std::to_string(child) + "/stat");
    ended = line.empty() || line.substr(line.rfind(')') + 2, 1) == "Z";
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(ended) << "still running after 30 s";
  ::kill(intermediate, SIGKILL);
  ::waitpid(intermediate, nullptr, 0);
  ::waitpid(child, nullptr, WNOHANG);
}

// Seen from outside while it works: the filter is on and no privileges can be gained; it
// holds only its input, its result pipe and the error stream (so a lock the parent lets go
// of is free at once, and the next recording can sweep a part file a killed one left); it
// may write no file, start no process and use bounded CPU time.
TEST(IsolatedChild, WorksUnderTheFilterHoldingOnlyItsInputAndPipe) {
  char path[] = "/tmp/isolated-held-XXXXXX";
  const int held = ::mkstemp(path);  // no close-on-exec
  ASSERT_GE(held, 3);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  IsolatedResult result;
  std::thread worker([&] { result = run("check-sleep", "1500", 3000); });
  const pid_t child = awaitChild(::getpid());
  ASSERT_GT(child, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // past its start, into the work
  const std::string proc = "/proc/" + std::to_string(child);
  EXPECT_EQ(statusField(child, "Seccomp"), "2");
  EXPECT_EQ(statusField(child, "NoNewPrivs"), "1");
  std::map<int, std::string> open;
  if (DIR* fds = ::opendir((proc + "/fd").c_str())) {
    while (const dirent* entry = ::readdir(fds)) {
      if (entry->d_name[0] == '.') continue;
      char target[4096] = {};
      ::readlink((proc + "/fd/" + entry->d_name).c_str(), target, sizeof target - 1);
      open[std::atoi(entry->d_name)] = target;
    }
    ::closedir(fds);
  }
  ::close(held);
  const int again = ::open(path, O_RDWR);
  EXPECT_EQ(::flock(again, LOCK_EX | LOCK_NB), 0) << "the child holds the locked file";
  ::close(again);
  const std::string limits = fileText(proc + "/limits");
  worker.join();
  ::unlink(path);

  ASSERT_TRUE(result.output) << result.failure;
  EXPECT_EQ(*result.output, "slept");
  ASSERT_EQ(open.size(), 3u);
  EXPECT_EQ(open[0].rfind("/memfd:moravel-input", 0), 0u) << open[0];
  EXPECT_EQ(open[1].rfind("pipe:", 0), 0u) << open[1];
  EXPECT_TRUE(open.count(2));
  // CPU seconds for a 3 s limit: the limit rounded down, plus two.
  EXPECT_NE(limits.find("Max cpu time              5                    6"), std::string::npos) << limits;
  EXPECT_NE(limits.find("Max file size             0                    0"), std::string::npos) << limits;
  EXPECT_NE(limits.find("Max processes             0                    0"), std::string::npos) << limits;
}

// Each forbidden action, tried by the child: it dies before the action has any effect
// (the canary is neither opened nor made, the listening socket gets no connection, the
// program does not run, no process starts).
TEST(IsolatedChild, EveryForbiddenActionKillsItBeforeItHasAnEffect) {
  const std::string dir = testing::scratchDir("isolated_forbidden");
  const std::string canary = dir + "/canary";
  const std::string made = dir + "/made";
  const std::string ran = dir + "/ran";
  std::ofstream(canary) << "secret";
  const std::string program = dir + "/program.sh";
  std::ofstream(program) << "#!/bin/sh\ntouch '" << ran << "'\n";
  ASSERT_EQ(::chmod(program.c_str(), 0700), 0);
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  socklen_t length = sizeof address;
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(::inotify_add_watch(watch, canary.c_str(), IN_OPEN | IN_ACCESS), 0);

  const struct {
    const char* work;
    std::string input;
  } cases[] = {
      {"check-open", canary},
      {"check-create", made},
      {"check-connect", std::to_string(ntohs(address.sin_port))},
      {"check-exec", program},
      {"check-fork", ""},
      {"check-spawn", program},
  };
  // In each decoder program; the HEIF decoder's may make threads, but no process.
  for (const char* asked : kProgramsWork) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.work) + " in the program of " + asked);
      const IsolatedResult result = runIn(asked, c.work, c.input);
      EXPECT_FALSE(result.output) << result.output->toStdString();
      EXPECT_NE(result.failure.find("must not do"), std::string::npos) << result.failure;
    }
  }
  char events[4096];
  EXPECT_LT(::read(watch, events, sizeof events), 0) << "the canary was opened";
  EXPECT_NE(::access(made.c_str(), F_OK), 0) << "a file was made";
  EXPECT_LT(::accept(listener, nullptr, nullptr), 0) << "the socket was connected to";
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_NE(::access(ran.c_str(), F_OK), 0) << "the program ran";
  ::close(watch);
  ::close(listener);
}

// The real decoders work under the filter: for every sandboxed kind, a picture loads while
// its decoder's process shows the filter on.
TEST(IsolatedChild, EverySandboxedKindDecodesUnderTheFilter) {
  testing::ensureGuiApplication();
  const std::map<std::string, std::string> samples = {{"EMF", "libemf2svg/emf/test-000.emf"},
                                                      {"WMF", "libwmf/text.wmf"},
                                                      {"HEIF", "libheif/examples/example.heic"},
                                                      {"AVIF", "libheif/examples/example.avif"}};
  std::vector<std::string> seen;
  for (const PictureKind& kind : pictureKinds()) {
    if (!kind.sandboxed || std::find(seen.begin(), seen.end(), kind.name) != seen.end()) continue;
    seen.push_back(kind.name);
    SCOPED_TRACE(kind.name);
    ASSERT_TRUE(samples.count(kind.name)) << "no sample of this kind";
    setIsolatedForTesting({1000, {}, {}});
    std::string loaded;
    std::thread load([&] {
      try {
        loaded = std::to_string(Picture::load(media(samples.at(kind.name)))->width());
      } catch (const EngineError& e) {
        loaded = e.what();
      }
    });
    const pid_t child = awaitChild(::getpid());
    ASSERT_GT(child, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(statusField(child, "Seccomp"), "2");
    EXPECT_EQ(statusField(child, "NoNewPrivs"), "1");
    load.join();
    setIsolatedForTesting({});
    EXPECT_GT(std::atoi(loaded.c_str()), 0) << loaded;
  }
  EXPECT_FALSE(seen.empty());
}

// The HEIF decoder's codecs decode on threads: its program may make them (its limit of
// processes left as it was, its CPU time four threads' worth), the metafile converters' may
// not. Neither may make a process (above).
TEST(IsolatedChild, OnlyTheHeifDecoderMakesThreads) {
  const IsolatedResult heif = runIn("heif-info", "check-threads", "8");
  ASSERT_TRUE(heif.output) << heif.failure;
  EXPECT_EQ(*heif.output, "threads 8");
  const IsolatedResult metafile = runIn("wmf", "check-threads", "1");
  EXPECT_FALSE(metafile.output);
  EXPECT_NE(metafile.failure.find("must not do"), std::string::npos) << metafile.failure;

  setIsolatedForTesting({0, "check-sleep", "1000"});
  IsolatedResult result;
  std::thread worker([&] { result = run("heif-decode", "", 3000); });
  const pid_t child = awaitChild(::getpid());
  ASSERT_GT(child, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(statusField(child, "Seccomp"), "2");
  const std::string limits = fileText("/proc/" + std::to_string(child) + "/limits");
  worker.join();
  setIsolatedForTesting({});
  ASSERT_TRUE(result.output) << result.failure;
  EXPECT_EQ(limits.find("Max processes             0 "), std::string::npos) << limits;
  EXPECT_NE(limits.find("Max cpu time              20                   21"), std::string::npos) << limits;
}

// The pixels the HEIF decoder's child hands back are those its decode gives in this process,
// at the natural size and shrunk, opaque and with alpha, as a picture draws them.
TEST(IsolatedChild, HeifPicturesDrawAsTheirDecodeInThisProcessGivesThem) {
  testing::ensureGuiApplication();
  struct Case {
    const char* file;
    QSize drawn;
  };
  for (const Case& c : {Case{"libheif/examples/example.heic", {1280, 854}}, Case{"libheif/examples/example.heic", {300, 200}},
                        Case{"libheif/examples/example.avif", {800, 533}}, Case{"libheif/examples/example.avif", {123, 77}},
                        Case{"libheif/corpus/colors-with-alpha.heic", {64, 64}},
                        Case{"libheif/corpus/colors-with-alpha.heic", {20, 30}}}) {
    SCOPED_TRACE(std::string(c.file) + " at " + std::to_string(c.drawn.width()) + " x " + std::to_string(c.drawn.height()));
    std::ifstream in(media(c.file), std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    const DecodedPixels here = decodeHeif(bytes.data(), bytes.size(), {c.drawn.width(), c.drawn.height()});
    ASSERT_EQ(here.problem, "");
    ASSERT_EQ(QSize(here.width, here.height), c.drawn);
    const auto picture = Picture::loadFromMemory(bytes, c.file);
    EXPECT_EQ(picture->isOpaque(), !here.alpha);
    QImage canvas(c.drawn, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    picture->draw(canvas, canvas.rect());
    int differing = 0;
    for (int y = 0; y < canvas.height(); ++y) {
      const std::uint8_t* there = canvas.constScanLine(y);
      const std::uint8_t* row = here.pixels.data() + static_cast<std::size_t>(y) * here.width * 4;
      differing += std::memcmp(there, row, static_cast<std::size_t>(here.width) * 4) != 0;
    }
    EXPECT_EQ(differing, 0);
  }
}

// libemf2svg names its clip paths by rand(), which each child starts afresh.
std::string withoutClipIds(const std::string& svg) {
  static const std::regex ids("clip-[0-9]+");
  return std::regex_replace(svg, ids, "clip-N");
}

// What the converters need from files is read before the filter goes on, and only that: each
// sample metafile converts in the child exactly as in this process, where the converters may
// open any font they look for. A font left unread would be drawn in another one, or not at all.
TEST(IsolatedChild, ConvertsEverySampleMetafileAsThisProcessDoes) {
  struct Kind {
    const char* folder;
    const char* extension;
    const char* work;
    std::string (*convert)(const std::uint8_t*, std::size_t);
  };
  int compared = 0;
  for (const Kind& kind : {Kind{"libwmf", ".wmf", "wmf", wmfToSvg}, Kind{"libemf2svg/emf", ".emf", "emf", emfToSvg}}) {
    DIR* folder = ::opendir(media(kind.folder).c_str());
    ASSERT_NE(folder, nullptr) << kind.folder;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(folder)) {
      const std::string name = entry->d_name;
      if (name.size() > 4 && name.compare(name.size() - 4, 4, kind.extension) == 0) names.push_back(name);
    }
    ::closedir(folder);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      SCOPED_TRACE(name);
      std::ifstream in(media(std::string(kind.folder) + "/" + name), std::ios::binary);
      const std::string bytes{std::istreambuf_iterator<char>(in), {}};
      const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
      const std::string here = kind.convert(data, bytes.size());
      const IsolatedResult there = runIsolated(kind.work, data, bytes.size(), 20000, qsizetype{64} << 20);
      ASSERT_TRUE(there.output) << there.failure;
      EXPECT_EQ(withoutClipIds(there.output->toStdString()), withoutClipIds(here));
      ++compared;
    }
  }
  EXPECT_GT(compared, 10);
}

// A crafted metafile can name a font the records' first reading did not find (here a weight
// that makes it bold); libwmf then looks at that font's file under the filter. It is shown
// the first font read in its place, as FreeType is, and the picture converts with its text in
// that font instead of the child being killed.
TEST(IsolatedChild, AFontNotReadAheadIsReplacedNotForbidden) {
  std::ifstream in(std::string(MORAVEL_SOURCE_DIR) + "/fuzz/seeds/wmf/font_not_read_ahead.wmf", std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  ASSERT_FALSE(bytes.empty());
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const IsolatedResult there = runIsolated("wmf", data, bytes.size(), 20000, qsizetype{64} << 20);
  ASSERT_TRUE(there.output) << there.failure;
  const std::string svg = there.output->toStdString();
  EXPECT_NE(svg.find("<svg width=\"134\" height=\"26\""), std::string::npos) << svg.substr(0, 300);
}

TEST(IsolatedChild, AStopCheckEndsASleepingChildAtOnce) {
  const auto started = Clock::now();
  const IsolatedStopCheck stop([&] { return Clock::now() - started > std::chrono::milliseconds(100); });
  const auto result = run("check-sleep", "30000", 30000);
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
  const auto result = run("check-sleep", "300", 1000);
  ASSERT_TRUE(result.output) << result.failure;
  EXPECT_EQ(*result.output, "slept");
}

// Outside a check's life, calls run to their end.
TEST(IsolatedChild, WithoutAStopCheckRunsToTheEnd) {
  const auto result = run("check-sleep", "200", 10000);
  ASSERT_TRUE(result.output) << result.failure;
  EXPECT_EQ(*result.output, "slept");
  EXPECT_FALSE(result.stopped);
}

}  // namespace
}  // namespace moravel
