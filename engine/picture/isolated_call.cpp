#include "engine/picture/isolated_call.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <mutex>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define MORAVEL_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define MORAVEL_UNDER_SANITIZER 1
#endif
#endif

namespace moravel {
namespace {

// How often a waiting parent asks its stop check.
constexpr int kStopPollMs = 50;

thread_local const IsolatedStopCheck* currentStopCheck = nullptr;

// File descriptors closed on every way out.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

bool writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Lets go of every descriptor from 3 up except keep: each becomes /dev/null, so the child
// holds no file, lock or socket of the parent's. The numbers stay taken: libraries copied
// from the parent may still name them, and must not meet a file opened later in the child
// under an old number (fontconfig did, and failed an assertion). System calls only, and no
// allocation: a child forked from a threaded process must not wait for a lock another
// thread held.
void releaseDescriptorsBut(int keep) {
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  const auto release = [&](int fd) {
    if (fd < 3 || fd == keep || fd == null) return;
    if (null < 0 || ::dup2(null, fd) < 0) ::close(fd);
  };
  const int dir = ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    alignas(dirent64) char buffer[4096];
    long n;
    while ((n = ::syscall(SYS_getdents64, dir, buffer, sizeof buffer)) > 0) {
      for (long at = 0; at < n;) {
        const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
        at += entry->d_reclen;
        int fd = 0;
        bool number = entry->d_name[0] != '\0';
        for (const char* c = entry->d_name; *c != '\0' && number; ++c) {
          number = *c >= '0' && *c <= '9';
          fd = fd * 10 + (*c - '0');
        }
        if (number && fd != dir) release(fd);
      }
    }
    ::close(dir);
    return;
  }
  // Without /proc: every number up to the limit that is open.
  rlimit files{};
  ::getrlimit(RLIMIT_NOFILE, &files);
  const int last = static_cast<int>(std::min<rlim_t>(files.rlim_cur, 65536));
  for (int fd = 3; fd < last; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0) release(fd);
  }
}

void limit(int resource, rlim_t soft, rlim_t hard) {
  const rlimit value{soft, hard};
  ::setrlimit(resource, &value);
}

[[noreturn]] void runChild(const std::function<QByteArray()>& work, int out, pid_t parent, int timeoutMs) {
  // Die with the thread that forked (it waits for this child until it ends); when it died
  // before the request took hold, no signal will come, so look.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(1);
  releaseDescriptorsBut(out);
  // CPU time as long as the wall-clock limit, plus a second: it still ends a child whose
  // parent no longer watches the clock (stopped in a shell, say).
  const auto cpuSeconds = static_cast<rlim_t>(timeoutMs / 1000 + 2);
  limit(RLIMIT_CPU, cpuSeconds, cpuSeconds + 1);
  limit(RLIMIT_CORE, 0, 0);
#if !defined(MORAVEL_FUZZING)
  // The result goes into a pipe; no file is ever written. (Under the fuzzer, its crash
  // report is a file the child writes.)
  limit(RLIMIT_FSIZE, 0, 0);
#endif
#if !defined(MORAVEL_UNDER_SANITIZER)
  // Bound what the child may allocate (sanitizers reserve huge shadow memory, so not there).
  limit(RLIMIT_DATA, rlim_t{1} << 30, rlim_t{1} << 30);
#endif
  int code = 1;
  try {
    const QByteArray result = work();
    const std::uint64_t size = static_cast<std::uint64_t>(result.size());
    if (writeAll(out, reinterpret_cast<const char*>(&size), sizeof size) &&
        writeAll(out, result.constData(), static_cast<std::size_t>(result.size()))) {
      code = 0;
    }
  } catch (...) {
  }
  ::_exit(code);
}

}  // namespace

IsolatedStopCheck::IsolatedStopCheck(std::function<bool()> stopWanted)
    : stopWanted_(std::move(stopWanted)), outer_(currentStopCheck) {
  currentStopCheck = this;
}

IsolatedStopCheck::~IsolatedStopCheck() { currentStopCheck = outer_; }

std::mutex& forkGate() {
  static std::mutex gate;
  return gate;
}

namespace {
// True in a child of runIsolated: it has one thread, and its copy of the gate stays locked
// by the fork, so a child that starts a child of its own does not wait for it.
bool inIsolatedChild = false;
}  // namespace

IsolatedResult runIsolated(const std::function<QByteArray()>& work, int timeoutMs,
                           qsizetype maxOutputBytes) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return {std::nullopt, "no pipe could be made"};
  Fd readEnd{fds[0]}, writeEnd{fds[1]};
  const pid_t parent = ::getpid();
  // No background decoding of ours is inside a library while the process is copied.
  std::unique_lock<std::mutex> gate(forkGate(), std::defer_lock);
  if (!inIsolatedChild) gate.lock();
  const pid_t child = ::fork();
  if (child == 0) {
    inIsolatedChild = true;
    static_cast<void>(gate.release());  // the child's copy of the gate stays as the fork left it
    ::close(fds[0]);
    runChild(work, fds[1], parent, timeoutMs);
  }
  if (gate.owns_lock()) gate.unlock();
  if (child < 0) return {std::nullopt, "no process could be started"};
  ::close(writeEnd.fd);
  writeEnd.fd = -1;

  const IsolatedStopCheck* const stopCheck = currentStopCheck;
  QByteArray received;
  std::string failure;
  bool stopped = false;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  char chunk[65536];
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
    const ssize_t n = ::read(readEnd.fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the child closed its end
    if (received.size() + n > maxOutputBytes + 8) {
      failure = "its result is too large";
      break;
    }
    received.append(chunk, n);
  }
  if (!failure.empty()) ::kill(child, SIGKILL);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!failure.empty()) return {std::nullopt, failure, stopped};
  if (WIFSIGNALED(status)) return {std::nullopt, std::string("it crashed (") + ::strsignal(WTERMSIG(status)) + ")"};
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || received.size() < 8) {
    return {std::nullopt, "it ended with an error"};
  }
  std::uint64_t size = 0;
  std::memcpy(&size, received.constData(), sizeof size);
  if (size != static_cast<std::uint64_t>(received.size() - 8)) return {std::nullopt, "its result is incomplete"};
  return {received.mid(8), {}};
}

}  // namespace moravel
