// Runs one measurement in a child process of its own, so that the peak resident size it
// reports belongs to that measurement alone and not to the ones before it.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>

namespace moravel::bench {

struct ChildFigures {
  double seconds = 0;   // what work() measured
  long maxRssKiB = 0;   // the child's peak resident size
};

// work() runs in the child and returns the seconds it took; an exception ends the bench.
inline ChildFigures measureInChild(const std::function<double()>& work) {
  int fds[2];
  if (::pipe(fds) != 0) std::exit(4);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    double seconds = 0;
    try {
      seconds = work();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      ::_exit(5);
    }
    if (::write(fds[1], &seconds, sizeof seconds) != sizeof seconds) ::_exit(6);
    ::_exit(0);
  }
  ::close(fds[1]);
  ChildFigures f;
  if (::read(fds[0], &f.seconds, sizeof f.seconds) != sizeof f.seconds) std::exit(7);
  ::close(fds[0]);
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  f.maxRssKiB = usage.ru_maxrss;
  return f;
}

}  // namespace moravel::bench
