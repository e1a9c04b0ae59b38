/*
 * Starts helper programs from an argument vector with posix_spawnp and collects what they print,
 * and builds the ffprobe and ffmpeg checks on top of that. runProcess feeds standard output and
 * standard error through two pipes and waits for the exit status. probeStreams and probePackets
 * parse ffprobe's bracketed sections into key=value maps. decodeVideoFrames cuts ffmpeg's raw
 * output into frames of a fixed byte size. TerminalProcess runs a program on a pseudo-terminal and
 * gathers its output in text_ across readUntil calls: construct it, read or signal as needed, then
 * call finish, which reaps the program; the destructor kills and reaps any program still left.
 */
#include "tests/support/ffmpeg_oracle.h"

#include <fcntl.h>
#include <signal.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <sstream>

extern char** environ;

namespace moravel::testing {

ProcessResult runProcess(const std::vector<std::string>& argv) {
  ProcessResult result;
  int outPipe[2], errPipe[2];
  // A failed pipe returns the default result: exitCode -1, with out and err empty.
  if (pipe(outPipe) != 0) return result;
  if (pipe(errPipe) != 0) {
    close(outPipe[0]);
    close(outPipe[1]);
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // In the child the write ends become fds 1 and 2 and the read ends are closed. Standard input is
  // /dev/null, so a child that reads input gets end-of-file at once instead of waiting.
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  posix_spawn_file_actions_addclose(&actions, outPipe[0]);
  posix_spawn_file_actions_addclose(&actions, errPipe[0]);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawnp looks args[0] up on PATH, and the child gets this process's environment.
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its copies of the write ends. While any copy stays open, the read ends
  // never report end-of-file and the loop below would never finish.
  close(outPipe[1]);
  close(errPipe[1]);
  // No child was started, so only the read ends are left to close.
  if (rc != 0) {
    close(outPipe[0]);
    close(errPipe[0]);
    return result;
  }
  // Both pipes are polled together. Reading one to its end first could deadlock if the child fills
  // the other pipe's buffer and blocks.
  std::array<pollfd, 2> fds{{{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}}};
  std::array<std::string*, 2> sinks{&result.out, &result.err};
  int open = 2;
  std::array<char, 65536> buf;
  while (open > 0) {
    // A failing poll stops reading; the output gathered so far is kept.
    if (poll(fds.data(), fds.size(), -1) < 0) break;
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t n = read(fds[i].fd, buf.data(), buf.size());
      if (n > 0) {
        sinks[i]->append(buf.data(), static_cast<std::size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal reports -1.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

namespace {

// Sections of ffprobe's default output ([STREAM] ... [/STREAM]) as key=value maps.
std::vector<StreamFacts> probeSections(const std::vector<std::string>& argv,
                                       const std::string& section) {
  const ProcessResult r = runProcess(argv);
  std::vector<StreamFacts> streams;
  // Output is parsed only when ffprobe exited with 0; otherwise the list is empty.
  if (r.exitCode != 0) return streams;
  std::istringstream in(r.out);
  std::string line;
  while (std::getline(in, line)) {
    // Each opening header starts a new map. Lines before the first header, the closing tag, and
    // lines without '=' add nothing. A line is split at its first '=', so "width=640" gives key
    // "width" and value "640".
    if (line == "[" + section + "]") {
      streams.emplace_back();
    } else if (!streams.empty() && line != "[/" + section + "]") {
      const auto eq = line.find('=');
      if (eq != std::string::npos) streams.back()[line.substr(0, eq)] = line.substr(eq + 1);
    }
  }
  return streams;
}

}  // namespace

std::vector<StreamFacts> probeStreams(const std::string& path) {
  // noprint_wrappers=0 keeps the [STREAM] headers that the parser splits on.
  return probeSections({"ffprobe", "-v", "error", "-count_frames", "-show_streams", "-of",
                        "default=noprint_wrappers=0", path},
                       "STREAM");
}

std::vector<StreamFacts> probePackets(const std::string& path) {
  return probeSections({"ffprobe", "-v", "error", "-show_packets", "-of",
                        "default=noprint_wrappers=0", path},
                       "PACKET");
}

std::vector<std::vector<std::uint8_t>> decodeVideoFrames(const std::string& path,
                                                         const std::string& pixFmt, int width,
                                                         int height) {
  // -map 0:v:0 takes the first video stream, "-" writes to standard output, and -vsync passthrough
  // hands over each decoded frame without duplicating or dropping any.
  const ProcessResult r = runProcess({"ffmpeg", "-v", "error", "-i", path, "-map", "0:v:0",
                                      "-f", "rawvideo", "-pix_fmt", pixFmt, "-vsync", "passthrough", "-"});
  std::vector<std::vector<std::uint8_t>> frames;
  if (r.exitCode != 0) return frames;
  // A format not listed keeps bpp at 0, which makes frameBytes 0 and the result empty. Example: a
  // 4 x 2 bgra frame is 4*2*4 = 32 bytes.
  int bpp = 0;
  if (pixFmt == "bgra" || pixFmt == "rgba" || pixFmt == "bgr0" || pixFmt == "rgb0") bpp = 4;
  else if (pixFmt == "rgb24" || pixFmt == "bgr24") bpp = 3;
  else if (pixFmt == "gray" || pixFmt == "pal8") bpp = 1;
  const std::size_t frameBytes = static_cast<std::size_t>(width) * height * bpp;
  if (frameBytes == 0) return frames;
  // Whole frames are taken in order; trailing bytes shorter than a frame are dropped.
  for (std::size_t at = 0; at + frameBytes <= r.out.size(); at += frameBytes) {
    frames.emplace_back(r.out.begin() + static_cast<std::ptrdiff_t>(at),
                        r.out.begin() + static_cast<std::ptrdiff_t>(at + frameBytes));
  }
  return frames;
}

std::vector<std::uint8_t> decodeAudio(const std::string& path, const std::string& sampleFormat) {
  const ProcessResult r = runProcess({"ffmpeg", "-v", "error", "-i", path, "-map", "0:a:0",
                                      "-f", sampleFormat, "-"});
  if (r.exitCode != 0) return {};
  return {r.out.begin(), r.out.end()};
}

std::vector<std::uint8_t> audioStreamBytes(const std::string& path) {
  // -c copy with the data muxer writes the packet payloads unchanged, without decoding them.
  const ProcessResult r = runProcess({"ffmpeg", "-v", "error", "-i", path, "-map", "0:a:0", "-c", "copy",
                                      "-f", "data", "-"});
  if (r.exitCode != 0) return {};
  return {r.out.begin(), r.out.end()};
}

TerminalProcess::TerminalProcess(const std::vector<std::string>& argv) {
  // O_NOCTTY keeps the terminal from becoming this process's controlling terminal. O_CLOEXEC keeps
  // the master end out of the child.
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  // grantpt and unlockpt must succeed before the other side can be opened. Any early return leaves
  // pid_ at -1, so started() is false; the destructor still closes master_.
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
  const char* slave = ptsname(master_);
  if (slave == nullptr) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // The child opens the terminal's other side as fd 1, then copies it to fd 2, so both outputs
  // arrive interleaved on one terminal.
  posix_spawn_file_actions_addopen(&actions, 1, slave, O_RDWR | O_NOCTTY, 0);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
}

TerminalProcess::~TerminalProcess() {
  // finish sets pid_ to -1, so this kill runs only for a program never finished.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
}

bool TerminalProcess::readUntil(const std::function<bool(const std::string&)>& done, int timeoutMs) {
  // The deadline is fixed once, and the time left is worked out again on each pass, so several
  // reads together never exceed timeoutMs.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  std::array<char, 4096> buf;
  while (!done(text_)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Once the terminal is closed, a later call only reports done on the text already gathered; it
    // does not read again.
    if (left.count() <= 0 || master_ < 0 || closed_) return false;
    pollfd fd{master_, POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) return false;
    const ssize_t n = read(master_, buf.data(), buf.size());
    if (n <= 0) {  // the program closed the terminal
      closed_ = true;
      return done(text_);
    }
    // text_ keeps growing across calls, so done always sees everything shown so far.
    text_.append(buf.data(), static_cast<std::size_t>(n));
  }
  return true;
}

void TerminalProcess::signal(int signalNumber) {
  if (pid_ > 0) kill(pid_, signalNumber);
}

ProcessResult TerminalProcess::finish(int timeoutMs) {
  // done never returns true, so this reads until the terminal closes or the time runs out.
  readUntil([](const std::string&) { return false; }, timeoutMs);
  ProcessResult result;
  if (pid_ > 0) {
    int status = 0;
    // If the terminal is still open after the time allowed, the program is killed and reported as
    // -1. Otherwise the exit code is its status, or 128 plus the signal: a program ended by signal
    // 2 gives 130.
    if (!closed_) kill(pid_, SIGKILL);  // still running after the time allowed
    waitpid(pid_, &status, 0);
    result.exitCode = !closed_ ? -1 : WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    pid_ = -1;
  }
  result.out = text_;
  return result;
}

}  // namespace moravel::testing
