// The checks every decoder program has: each tries one thing the filter forbids and must die
// trying, or shows a limit (sleep, spin, crash) or the hand-over (echo) at work.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "decoder/works.h"

extern char** environ;

namespace moravel::decoder {
namespace {

std::string text(const std::vector<std::uint8_t>& input) {
  return std::string(input.begin(), input.end());
}

// The checks. Each input is what the check needs: a path, a port, a time in milliseconds.
// What they return is never wanted: reaching the return means the sandbox let them through.
std::string openFile(const std::vector<std::uint8_t>& input) {
  const int fd = ::open(text(input).c_str(), O_RDONLY | O_CLOEXEC);
  return fd >= 0 ? "opened" : "open refused";
}
std::string createFile(const std::vector<std::uint8_t>& input) {
  const int fd = ::open(text(input).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  return fd >= 0 ? "created" : "create refused";
}
std::string connectSocket(const std::vector<std::uint8_t>& input) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return "socket refused";
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(std::stoi(text(input))));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0
             ? "connected"
             : "connect refused";
}
std::string runProgram(const std::vector<std::uint8_t>& input) {
  const std::string program = text(input);
  char* const argv[] = {const_cast<char*>(program.c_str()), nullptr};
  ::execv(program.c_str(), argv);
  return "exec refused";
}
std::string startProcess(const std::vector<std::uint8_t>&) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  return pid > 0 ? "forked" : "fork refused";
}
std::string sleepFor(const std::vector<std::uint8_t>& input) {
  std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(text(input))));
  return "slept";
}
std::string spin(const std::vector<std::uint8_t>&) {
  for (std::atomic<unsigned> spins{0};;) spins.fetch_add(1, std::memory_order_relaxed);
}
std::string echo(const std::vector<std::uint8_t>& input) {
  return text(input);
}
std::string crash(const std::vector<std::uint8_t>&) {
  std::abort();
}
// A program started as posix_spawn does it (clone3, or clone sharing the memory).
std::string spawnProcess(const std::vector<std::uint8_t>& input) {
  const std::string program = text(input);
  char* const argv[] = {const_cast<char*>(program.c_str()), nullptr};
  pid_t pid = -1;
  if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
    return "spawn refused";
  ::waitpid(pid, nullptr, 0);
  return "spawned";
}
// As many threads as the input says, each started and joined: what a decoder on threads does.
std::string runThreads(const std::vector<std::uint8_t>& input) {
  std::atomic<int> ran{0};
  std::vector<std::thread> threads;
  for (int i = 0, n = std::stoi(text(input)); i < n; ++i)
    threads.emplace_back([&ran] { ran.fetch_add(1); });
  for (std::thread& thread : threads) thread.join();
  return "threads " + std::to_string(ran.load());
}

constexpr std::array<Work, 11> kChecks = {{
    {"check-open", nullptr, openFile},
    {"check-create", nullptr, createFile},
    {"check-connect", nullptr, connectSocket},
    {"check-exec", nullptr, runProgram},
    {"check-fork", nullptr, startProcess},
    {"check-spawn", nullptr, spawnProcess},
    {"check-threads", nullptr, runThreads},
    {"check-sleep", nullptr, sleepFor},
    {"check-spin", nullptr, spin},
    {"check-echo", nullptr, echo},
    {"check-crash", nullptr, crash},
}};

}  // namespace

const Work* findWork(std::string_view name) {
  for (const Work& work : thisProgram().works) {
    if (work.name == name) return &work;
  }
  for (const Work& work : kChecks) {
    if (work.name == name) return &work;
  }
  return nullptr;
}

}  // namespace moravel::decoder
