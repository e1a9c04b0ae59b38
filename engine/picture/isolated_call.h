// Runs a decoder on untrusted input in a process of its own, so that a crash, exit(), abort()
// or endless loop inside third-party code cannot take the program down, and a decoder taken
// over by a crafted file reaches nothing. The process is one of the decoder programs
// (moravel-decoder for metafiles, moravel-heif-decoder for HEIF and AVIF, so that each loads
// only its own libraries), found beside the running program (or under ../libexec/moravel),
// started with posix_spawn (safe while other threads run) and given only the input
// (descriptor 0), its result pipe and the standard error stream. It dies with the thread that
// started it, runs under a system-call filter (no file opened or made, no socket, program or
// process started), may write no file and use only bounded time, CPU and memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <QByteArray>

namespace moravel {

struct IsolatedResult {
  std::optional<QByteArray> output;  // what the work returned, when the child finished normally
  std::string failure;               // otherwise why not ("crashed", "timed out", "stopped" ...)
  bool stopped = false;              // ended because a stop check asked for it
};

// Runs the work of that name ("emf", "wmf", "heif-info", "heif-decode", or one of the
// "check-" works every decoder program has) on the input and returns its bytes. The child may
// use at most maxOutputBytes of output and timeoutMs of time (wall clock, and about as much
// CPU time for each thread the program may run).
IsolatedResult runIsolated(const std::string& work, const std::uint8_t* input, std::size_t size, int timeoutMs,
                           qsizetype maxOutputBytes);
// The same with head (the work's parameters, a few bytes) handed over before the input.
IsolatedResult runIsolated(const std::string& work, const std::string& head, const std::uint8_t* input,
                           std::size_t size, int timeoutMs, qsizetype maxOutputBytes);

// The program that runs work ("heif-" works: moravel-heif-decoder; the others:
// moravel-decoder), or empty when it is not where it belongs.
std::string decoderProgram(const std::string& work);

// Tests only: from now on every child waits delayMs under its filter before it works, as a
// slow decoder would, and, when work is not empty, runs that work on input instead of what
// it was asked (a "check-" work in place of a picture's decoder, in the program of the work
// asked). The default ends it.
struct IsolatedTestSetting {
  int delayMs = 0;
  std::string work;
  std::string input;
};
void setIsolatedForTesting(const IsolatedTestSetting& setting);

// While one lives, runIsolated calls on the same thread ask stopWanted about every 50 ms and
// kill their child as soon as it returns true; time spent in stopWanted does not count
// against the time limit. Checks nest; the innermost one is asked.
class IsolatedStopCheck {
 public:
  explicit IsolatedStopCheck(std::function<bool()> stopWanted);
  ~IsolatedStopCheck();
  IsolatedStopCheck(const IsolatedStopCheck&) = delete;
  IsolatedStopCheck& operator=(const IsolatedStopCheck&) = delete;

  bool stopWanted() const { return stopWanted_ && stopWanted_(); }

 private:
  std::function<bool()> stopWanted_;
  const IsolatedStopCheck* outer_;
};

}  // namespace moravel
