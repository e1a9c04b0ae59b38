// Runs work that third-party code does on untrusted input in a child process, so that a
// crash, exit(), abort() or endless loop inside that code cannot take the program down.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QByteArray>

namespace moravel {

struct IsolatedResult {
  std::optional<QByteArray> output;  // what work returned, when the child finished normally
  std::string failure;               // otherwise why not ("crashed", "timed out" ...)
};

// Calls work in a forked child and returns its bytes. The child may use at most
// maxOutputBytes of output and timeoutMs of time.
IsolatedResult runIsolated(const std::function<QByteArray()>& work, int timeoutMs,
                           qsizetype maxOutputBytes);

}  // namespace moravel
