// ffprobe / ffmpeg as the independent judge of the files we write. Programs are started
// with an argument vector (no shell), their standard output captured.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace moravel::testing {

struct ProcessResult {
  int exitCode = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs program with arguments; waits for it.
ProcessResult runProcess(const std::vector<std::string>& argv);

// One stream as ffprobe reports it: every key=value of its [STREAM] section
// (codec_name, codec_type, width, height, r_frame_rate, nb_frames, sample_rate, channels ...).
using StreamFacts = std::map<std::string, std::string>;
// ffprobe -show_streams -count_frames of a file; empty when ffprobe refuses it.
std::vector<StreamFacts> probeStreams(const std::string& path);

// Every packet of the file in file order, as ffprobe -show_packets reports it
// (stream_index, pts, size, pos, flags: "K_" for a key frame ...).
std::vector<StreamFacts> probePackets(const std::string& path);

// Every video frame of the file decoded to pix_fmt (for example "bgra", "rgb24", "gray").
// Empty when ffmpeg fails.
std::vector<std::vector<std::uint8_t>> decodeVideoFrames(const std::string& path,
                                                         const std::string& pixFmt,
                                                         int width, int height);

// The first audio stream decoded as raw samples in the given sample format ("s16le", "u8",
// "s24le", "f32le" ...), channels interleaved.
std::vector<std::uint8_t> decodeAudio(const std::string& path, const std::string& sampleFormat);

// The bytes of the first audio stream's packets as the demuxer delivers them, not decoded
// (ffmpeg -c copy): what a file stores, whatever ffmpeg would make of it when decoding.
std::vector<std::uint8_t> audioStreamBytes(const std::string& path);

// A program whose standard output and standard error are a pseudo-terminal, so that it
// behaves as it does for a user at a terminal (progress bars and the like); standard input
// is /dev/null. The destructor kills and reaps a program still running.
class TerminalProcess {
 public:
  explicit TerminalProcess(const std::vector<std::string>& argv);
  ~TerminalProcess();
  TerminalProcess(const TerminalProcess&) = delete;
  TerminalProcess& operator=(const TerminalProcess&) = delete;

  bool started() const { return pid_ > 0; }
  // Reads the terminal until done(all text so far) is true, the program closes the terminal
  // or timeoutMs pass. Returns done's last answer.
  bool readUntil(const std::function<bool(const std::string&)>& done, int timeoutMs);
  void signal(int signalNumber);
  // Reads the rest (at most timeoutMs), then waits for the end; out holds everything the
  // terminal showed. exitCode is 128 + the signal when a signal ended the program.
  ProcessResult finish(int timeoutMs);
  const std::string& text() const { return text_; }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  bool closed_ = false;
  std::string text_;
};

}  // namespace moravel::testing
