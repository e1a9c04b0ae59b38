// Runs one measurement in a child process of its own, so that the peak resident size it
// reports belongs to that measurement alone and not to the ones before it.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace moravel::bench {

struct ChildFigures {
  double seconds = 0;     // what work() measured
  long maxRssKiB = 0;     // the child's peak resident size
  double cpuSeconds = 0;  // user and system time of the child, all its threads
};

// User and system time together.
inline double cpuSecondsOf(const rusage& usage) {
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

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
  f.cpuSeconds = cpuSecondsOf(usage);
  return f;
}

// Runs a program, standard input and output on /dev/null and standard error into errPath
// when one is given, and waits for it. Returns its exit code, -1 when it could not start or
// did not exit; fills *usage with what it used when asked.
inline int runProgram(const std::vector<std::string>& argv, const std::string& errPath = {},
                      rusage* usage = nullptr) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (!errPath.empty()) {
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  rusage used{};
  ::wait4(pid, &status, 0, &used);
  if (usage) *usage = used;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace moravel::bench
