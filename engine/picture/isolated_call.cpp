#include "engine/picture/isolated_call.h"

#include "engine/base/companion_files.h"
#include "engine/base/write_all.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace moravel {
namespace {

// How often a waiting parent asks its stop check.
constexpr int kStopPollMs = 50;
#if defined(MORAVEL_FUZZING)
// A decoder program's exit status after a sanitizer's report.
constexpr int kSanitizerExit = 86;
#endif

thread_local const IsolatedStopCheck* currentStopCheck = nullptr;

// File descriptors closed on every way out.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};


std::mutex testSettingLock;
IsolatedTestSetting testSetting;

// The descriptors the child is given, and nothing else: the input as 0, the result pipe as 1;
// 2 stays the standard error stream, for a sanitizer's report. Every other descriptor is
// closed in the child, close-on-exec or not.
class SpawnActions {
 public:
  SpawnActions(int input, int output) {
    ::posix_spawn_file_actions_init(&actions_);
    ok_ = ::posix_spawn_file_actions_adddup2(&actions_, input, 0) == 0 &&
          ::posix_spawn_file_actions_adddup2(&actions_, output, 1) == 0 &&
          ::posix_spawn_file_actions_addclosefrom_np(&actions_, 3) == 0;
  }
  ~SpawnActions() { ::posix_spawn_file_actions_destroy(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  bool ok() const { return ok_; }
  const posix_spawn_file_actions_t* get() const { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
  bool ok_ = false;
};

// The child starts with no signal blocked and every signal at its default action, whatever
// the starting thread had.
class SpawnAttributes {
 public:
  SpawnAttributes() {
    ::posix_spawnattr_init(&attributes_);
    sigset_t none, all;
    ::sigemptyset(&none);
    ::sigfillset(&all);
    ok_ = ::posix_spawnattr_setsigmask(&attributes_, &none) == 0 &&
          ::posix_spawnattr_setsigdefault(&attributes_, &all) == 0 &&
          ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
  }
  ~SpawnAttributes() { ::posix_spawnattr_destroy(&attributes_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  bool ok() const { return ok_; }
  const posix_spawnattr_t* get() const { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
  bool ok_ = false;
};

// The head and the input in an anonymous memory file, read from its start: the child reads
// it at its own pace, and the caller need not feed a pipe while it waits for the result.
int inputFile(const std::string& head, const std::uint8_t* data, std::size_t size) {
  Fd file{::memfd_create("moravel-input", MFD_CLOEXEC)};
  if (file.fd < 0 || !writeAll(file.fd, head.data(), head.size()) ||
      !writeAll(file.fd, reinterpret_cast<const char*>(data), size) || ::lseek(file.fd, 0, SEEK_SET) != 0) {
    return -1;
  }
  return std::exchange(file.fd, -1);
}

// The program that runs a work: libheif and its codecs are loaded by moravel-heif-decoder
// alone, the metafile converters (and fonts) by moravel-decoder.
bool isHeifWork(const std::string& work) { return work.rfind("heif-", 0) == 0; }
const char* programName(const std::string& work) {
  return isHeifWork(work) ? "moravel-heif-decoder" : "moravel-decoder";
}

}  // namespace

IsolatedStopCheck::IsolatedStopCheck(std::function<bool()> stopWanted)
    : stopWanted_(std::move(stopWanted)), outer_(currentStopCheck) {
  currentStopCheck = this;
}

IsolatedStopCheck::~IsolatedStopCheck() { currentStopCheck = outer_; }

std::string decoderProgram(const std::string& work) {
  static const std::string metafiles = findCompanionFile("moravel-decoder", X_OK);
  static const std::string heif = findCompanionFile("moravel-heif-decoder", X_OK);
  return isHeifWork(work) ? heif : metafiles;
}

void setIsolatedForTesting(const IsolatedTestSetting& setting) {
  const std::lock_guard<std::mutex> lock(testSettingLock);
  testSetting = setting;
}

IsolatedResult runIsolated(const std::string& work, const std::uint8_t* input, std::size_t size, int timeoutMs,
                           qsizetype maxOutputBytes) {
  return runIsolated(work, {}, input, size, timeoutMs, maxOutputBytes);
}

IsolatedResult runIsolated(const std::string& asked, const std::string& askedHead, const std::uint8_t* input,
                           std::size_t size, int timeoutMs, qsizetype maxOutputBytes) {
  IsolatedTestSetting test;
  {
    const std::lock_guard<std::mutex> lock(testSettingLock);
    test = testSetting;
  }
  std::string work = asked;
  std::string head = askedHead;
  if (!test.work.empty()) {
    work = test.work;
    head.clear();
    input = reinterpret_cast<const std::uint8_t*>(test.input.data());
    size = test.input.size();
  }
  const std::string program = decoderProgram(asked);
  if (program.empty()) return {std::nullopt, std::string("the decoder program ") + programName(asked) + " is not installed"};
  const Fd inputEnd{inputFile(head, input, size)};
  if (inputEnd.fd < 0) return {std::nullopt, "its input could not be handed over"};
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return {std::nullopt, "no pipe could be made"};
  Fd readEnd{fds[0]}, writeEnd{fds[1]};
  const SpawnActions actions(inputEnd.fd, writeEnd.fd);
  const SpawnAttributes attributes;
  if (!actions.ok() || !attributes.ok()) return {std::nullopt, "no process could be started"};
  // CPU time as long as the wall-clock limit, plus a second.
  std::vector<std::string> arguments = {program, work, std::to_string(::getpid()), std::to_string(timeoutMs / 1000 + 2)};
  if (test.delayMs > 0) arguments.push_back(std::to_string(test.delayMs));
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t child = -1;
  if (::posix_spawn(&child, program.c_str(), actions.get(), attributes.get(), argv.data(), environ) != 0) {
    return {std::nullopt, "no process could be started"};
  }
  ::close(writeEnd.fd);
  writeEnd.fd = -1;
  // A large result (a drawing, a picture's pixels) comes in fewer, larger pieces.
  ::fcntl(readEnd.fd, F_SETPIPE_SZ, 1 << 20);

  const IsolatedStopCheck* const stopCheck = currentStopCheck;
  // The result's size first, then its bytes, read straight into place.
  std::uint64_t declared = 0;
  QByteArray received;
  qsizetype have = 0;  // bytes of the size, then of the result
  std::string failure;
  bool stopped = false;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  bool sized = false;  // the size is in and the result's room made
  for (;;) {
    if (stopCheck) {
      // The check may take its time (a window asking whether to stop): not the child's.
      const auto asked = std::chrono::steady_clock::now();
      if (stopCheck->stopWanted()) {
        failure = "it was stopped";
        stopped = true;
        break;
      }
      deadline += std::chrono::steady_clock::now() - asked;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) {
      failure = "it took too long";
      break;
    }
    pollfd p{readEnd.fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, kStopPollMs)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;  // the checks above end the wait
    char* const into = sized ? received.data() + have : reinterpret_cast<char*>(&declared) + have;
    const qsizetype room = sized ? received.size() - have : qsizetype{sizeof declared} - have;
    // Once the whole result is in, one more read must find the end.
    char end;
    const ssize_t n = room > 0 ? ::read(readEnd.fd, into, static_cast<std::size_t>(room)) : ::read(readEnd.fd, &end, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the child closed its end
    if (room == 0) {
      failure = "its result is too large";
      break;
    }
    have += n;
    if (!sized && have == qsizetype{sizeof declared}) {
      if (declared > static_cast<std::uint64_t>(maxOutputBytes)) {
        failure = "its result is too large";
        break;
      }
      received.resize(static_cast<qsizetype>(declared));
      sized = true;
      have = 0;
    }
  }
  const bool complete = sized && have == received.size();
  if (!failure.empty()) ::kill(child, SIGKILL);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!failure.empty()) return {std::nullopt, failure, stopped};
#if defined(MORAVEL_FUZZING)
  // Under the fuzzer a decoder's crash, sanitizer report or forbidden call is a finding:
  // ending here has the fuzzer keep the input that caused it.
  if (WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == kSanitizerExit)) {
    std::fprintf(stderr, "%s %s failed on this input (status %d)\n", programName(asked), work.c_str(), status);
    std::abort();
  }
#endif
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGSYS) return {std::nullopt, "it tried something a decoder must not do"};
  if (WIFSIGNALED(status)) return {std::nullopt, std::string("it crashed (") + ::strsignal(WTERMSIG(status)) + ")"};
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {std::nullopt, "it ended with an error"};
  if (!complete) return {std::nullopt, "its result is incomplete"};
  return {std::move(received), {}};
}

}  // namespace moravel
