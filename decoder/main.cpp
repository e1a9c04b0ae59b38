// moravel-decoder WORK PARENT CPU_SECONDS [DELAY_MS]
// moravel-heif-decoder WORK PARENT CPU_SECONDS [DELAY_MS]
//
// Started by the picture loader (runIsolated) for one picture: reads the picture's bytes from
// descriptor 0, runs WORK on them under the system-call filter and writes the result to
// descriptor 1 as its size (8 bytes, native order) and its bytes. It dies with PARENT, may
// use CPU_SECONDS of CPU time for each thread it may run and write no file. DELAY_MS (tests
// only) makes the work start that much later, under the filter, as a slow decoder would.
// Exit status 0 on success, 1 when the work or the hand-over failed, 2 for a wrong call.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "decoder/syscall_filter.h"
#include "decoder/works.h"

#include "engine/base/sanitizer_build.h"
#include "engine/base/write_all.h"

using moravel::writeAll;

#if defined(MORAVEL_UNDER_SANITIZER)
// A sanitizer's report ends the program with a status of its own, which the fuzz targets
// take for a finding.
extern "C" const char* __asan_default_options() { return "exitcode=86"; }
extern "C" const char* __ubsan_default_options() { return "exitcode=86"; }
extern "C" const char* __tsan_default_options() { return "exitcode=86"; }
#endif

namespace {


// The whole input: a memory file of known size, read into place.
bool readAll(int fd, std::vector<std::uint8_t>& bytes) {
  struct stat info{};
  if (::fstat(fd, &info) != 0 || info.st_size < 0) return false;
  bytes.resize(static_cast<std::size_t>(info.st_size));
  for (std::size_t have = 0; have < bytes.size();) {
    const ssize_t n = ::read(fd, bytes.data() + have, bytes.size() - have);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    have += static_cast<std::size_t>(n);
  }
  return true;
}

void limit(int resource, rlim_t soft, rlim_t hard) {
  const rlimit value{soft, hard};
  ::setrlimit(resource, &value);
}

long number(const char* text) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  return end != text && *end == '\0' ? value : -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5) return 2;
  const moravel::decoder::Work* work = moravel::decoder::findWork(argv[1]);
  const long parent = number(argv[2]);
  const long cpuSeconds = number(argv[3]);
  const long delayMs = argc == 5 ? number(argv[4]) : 0;
  if (work == nullptr || parent <= 0 || cpuSeconds <= 0 || delayMs < 0) return 2;

  // Die with the thread that started this process (it waits until this one ends); when it
  // died before the request took hold, no signal will come, so look.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != static_cast<pid_t>(parent)) return 1;
  const moravel::decoder::Program& program = moravel::decoder::thisProgram();
  // CPU time as long as the caller's wall-clock limit on each thread: it still ends a
  // decoder whose caller no longer watches the clock (stopped in a shell, say).
  const rlim_t cpu = static_cast<rlim_t>(cpuSeconds) * static_cast<rlim_t>(program.threads);
  limit(RLIMIT_CPU, cpu, cpu + 1);
  limit(RLIMIT_CORE, 0, 0);
  limit(RLIMIT_FSIZE, 0, 0);
  // Threads count as processes here; a program that makes none may make no process either.
  if (program.threads <= 1) limit(RLIMIT_NPROC, 0, 0);
#if !defined(MORAVEL_UNDER_SANITIZER)
  // Bound what the decoder may allocate (sanitizers reserve huge shadow memory, so not there).
  limit(RLIMIT_DATA, program.memoryBytes, program.memoryBytes);
#endif

  std::vector<std::uint8_t> input;
  if (!readAll(0, input)) return 1;
  if (work->prepare) work->prepare(input);
  if (program.beforeFilter) program.beforeFilter();
  // The C library readies its threads (a signal handler of its own) with the first one made.
  if (program.threads > 1) std::thread([] {}).join();
  if (!moravel::decoder::enterSandbox(program.threads > 1)) return 1;
  if (delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));

  int code = 1;
  try {
    const std::string result = work->run(input);
    const std::uint64_t size = result.size();
    if (writeAll(1, reinterpret_cast<const char*>(&size), sizeof size) && writeAll(1, result.data(), result.size())) {
      code = 0;
    }
  } catch (...) {
  }
  // Straight out: nothing at exit (a sanitizer's leak check among them) may need more than
  // the filter allows.
  ::_exit(code);
}
