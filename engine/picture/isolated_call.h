// Runs work that third-party code does on untrusted input in a child process, so that a
// crash, exit(), abort() or endless loop inside that code cannot take the program down.
// The child dies with the process that started it, holds none of its files (beside its result
// pipe and the standard streams, every descriptor it inherits leads to /dev/null), may write
// no file and use only bounded time, CPU and memory.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include <QByteArray>

namespace moravel {

struct IsolatedResult {
  std::optional<QByteArray> output;  // what work returned, when the child finished normally
  std::string failure;               // otherwise why not ("crashed", "timed out", "stopped" ...)
  bool stopped = false;              // ended because a stop check asked for it
};

// Held by a background thread of ours while it calls into a picture library (the list's
// thumbnails): runIsolated forks only while no such call is under way, so the child never
// inherits a lock that thread held inside the library. (The recording's own workers park
// instead.)
std::mutex& forkGate();

// Calls work in a forked child and returns its bytes. The child may use at most
// maxOutputBytes of output and timeoutMs of time (wall clock, and about as much CPU time).
IsolatedResult runIsolated(const std::function<QByteArray()>& work, int timeoutMs,
                           qsizetype maxOutputBytes);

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
