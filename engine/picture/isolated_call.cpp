#include "engine/picture/isolated_call.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

[[noreturn]] void runChild(const std::function<QByteArray()>& work, int out) {
#if !defined(MORAVEL_UNDER_SANITIZER)
  // Bound what the child may allocate (sanitizers reserve huge shadow memory, so not there).
  const rlimit data{rlim_t{1} << 30, rlim_t{1} << 30};
  ::setrlimit(RLIMIT_DATA, &data);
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

IsolatedResult runIsolated(const std::function<QByteArray()>& work, int timeoutMs,
                           qsizetype maxOutputBytes) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return {std::nullopt, "no pipe could be made"};
  Fd readEnd{fds[0]}, writeEnd{fds[1]};
  const pid_t child = ::fork();
  if (child < 0) return {std::nullopt, "no process could be started"};
  if (child == 0) {
    ::close(fds[0]);
    runChild(work, fds[1]);
  }
  ::close(writeEnd.fd);
  writeEnd.fd = -1;

  QByteArray received;
  std::string failure;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  char chunk[65536];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) {
      failure = "it took too long";
      break;
    }
    pollfd p{readEnd.fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;  // the deadline check above ends the wait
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
  if (!failure.empty()) return {std::nullopt, failure};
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
