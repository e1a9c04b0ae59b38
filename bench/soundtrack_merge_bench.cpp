// Peak memory and speed of giving a video a long soundtrack: a one-hour 44.1 kHz stereo
// 16-bit WAV (about 635 MB) merged into an AVI on the fly, against copying the same bytes.
//
//   soundtrack_merge_bench [folder] [minutes]
//
// Each measurement runs in a child process of its own, so that its peak resident size
// (ru_maxrss) is its own. Both end with fsync, so both are timed to the disk.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/child_measurement.h"
#include "engine/composer/avi_composer.h"

namespace {

// Block align 4 is 2 channels × 2 bytes of 16-bit sample, so one second is 44100 × 4 = 176400
// bytes and one hour is 635,040,000 bytes.
constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr int kBlockAlign = 4;

// Little-endian, least significant byte first, as RIFF stores numbers; for example 16 becomes 10
// 00 00 00.
void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put16(std::vector<std::uint8_t>& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void putTag(std::vector<std::uint8_t>& b, const char* t) { b.insert(b.end(), t, t + 4); }

// write may accept fewer bytes than asked, so the loop goes on from where it stopped; an error or
// a zero-byte write ends the process with status 3.
void writeAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n <= 0) std::exit(3);
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

// Writes a 44-byte PCM header and then the samples a second at a time, so no more than one second
// of audio is ever held in memory.
void makeWav(const std::string& path, std::int64_t frames) {
  const auto dataBytes = static_cast<std::uint32_t>(frames * kBlockAlign);
  std::vector<std::uint8_t> head;
  putTag(head, "RIFF");
  // The RIFF size counts every byte after these first 8: the 36 header bytes still to come plus
  // the data.
  put32(head, 36 + dataBytes);
  putTag(head, "WAVE");
  putTag(head, "fmt ");
  put32(head, 16);
  put16(head, 1);
  put16(head, kChannels);
  put32(head, kRate);
  put32(head, kRate * kBlockAlign);
  put16(head, kBlockAlign);
  put16(head, 16);
  putTag(head, "data");
  put32(head, dataBytes);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) std::exit(2);
  writeAll(fd, head.data(), head.size());
  // The fill pattern depends on done, so each second's bytes differ from the last; the final pass
  // writes only what is left, e.g. 100000 frames give 44100, 44100, then 11800 frames.
  std::vector<std::uint8_t> second(kRate * kBlockAlign);
  for (std::int64_t done = 0; done < frames; done += kRate) {
    for (std::size_t i = 0; i < second.size(); ++i) second[i] = static_cast<std::uint8_t>(i * 7 + done);
    const std::int64_t n = std::min<std::int64_t>(kRate, frames - done);
    writeAll(fd, second.data(), static_cast<std::size_t>(n * kBlockAlign));
  }
  ::fsync(fd);
  ::close(fd);
}

// Reopens the file to fsync what the writer wrote, so the timing includes the disk; if the open
// fails, the sync is skipped quietly.
void syncFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// A single 64 × 48 frame lasting 1000 ms with the WAV as soundtrack, so almost all the bytes
// written are audio; the calls run in the order begin, add, end, write output.
void mergeJob(const std::string& wav, const std::string& out) {
  moravel::TAviComposer writer(1920, 1080);
  writer.filename = out;
  writer.Width = 64;
  writer.Height = 48;
  writer.FrameTime = 1000;
  writer.setWavFileName(wav);
  const moravel::DibFrame frame(64, 48, 24);
  writer.BeginVideo();
  writer.AddBitmapFrame(frame, true);
  writer.EndVideo();
  writer.WriteOutput();
  syncFile(out);
}

// Copies through one 1 MiB buffer until read returns 0; a failed open exits with 2 and a failed
// read with 3.
void copyFile(const std::string& from, const std::string& to) {
  const int in = ::open(from.c_str(), O_RDONLY);
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0) std::exit(2);
  std::vector<std::uint8_t> buf(1 << 20);
  for (;;) {
    const ssize_t n = ::read(in, buf.data(), buf.size());
    if (n < 0) std::exit(3);
    if (n == 0) break;
    writeAll(out, buf.data(), static_cast<std::size_t>(n));
  }
  ::fsync(out);
  ::close(in);
  ::close(out);
}

struct Figures {
  double seconds = 0;
  long maxRssKiB = 0;
  double outputBytes = 0;
};

// The work runs in a child process timed by the lambda; the parent then records the output's size
// and deletes it, so each round starts with no output left over.
Figures measure(const std::function<void()>& work, const std::string& output) {
  const moravel::bench::ChildFigures child = moravel::bench::measureInChild([&] {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  });
  Figures f;
  f.seconds = child.seconds;
  f.maxRssKiB = child.maxRssKiB;
  f.outputBytes = static_cast<double>(std::filesystem::file_size(output));
  std::filesystem::remove(output);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string();
  const int minutes = argc > 2 ? std::atoi(argv[2]) : 60;
  const std::string wav = folder + "/bench-soundtrack.wav";
  makeWav(wav, static_cast<std::int64_t>(minutes) * 60 * kRate);
  const double wavBytes = static_cast<double>(std::filesystem::file_size(wav));
  std::printf("soundtrack: %d min of 44.1 kHz stereo 16-bit, %.1f MB\n", minutes, wavBytes / 1e6);
  // Slot 0 holds copying, slot 1 merging; a time of zero marks a slot still empty.
  Figures best[2];
  // Alternate which goes first, so that neither is favoured by what the one before left in
  // the page cache or the disk's queue; keep the best of each.
  for (int round = 0; round < 4; ++round) {
    for (int k = 0; k < 2; ++k) {
      // Round 0 runs copy then merge, round 1 merge then copy, and so on, so each job runs four
      // times.
      const bool merge = (round + k) % 2 == 1;
      const std::string out = folder + (merge ? "/bench-merge.avi" : "/bench-copy.wav");
      const Figures f = merge ? measure([&] { mergeJob(wav, out); }, out) : measure([&] { copyFile(wav, out); }, out);
      Figures& b = best[merge ? 1 : 0];
      if (b.seconds == 0 || f.seconds < b.seconds) b = f;
    }
  }
  // Both rates divide the WAV's size, not each output's, so they compare the same input bytes; a
  // speed ratio above 1 means the merge beat the copy.
  std::printf("copy : %6.2f s, %7.1f MB/s, peak %6.1f MiB\n", best[0].seconds, wavBytes / 1e6 / best[0].seconds,
              best[0].maxRssKiB / 1024.0);
  std::printf("merge: %6.2f s, %7.1f MB/s, peak %6.1f MiB, output %.1f MB | speed ratio to copy %.2f\n",
              best[1].seconds, wavBytes / 1e6 / best[1].seconds, best[1].maxRssKiB / 1024.0,
              best[1].outputBytes / 1e6, best[0].seconds / best[1].seconds);
  std::filesystem::remove(wav);
  return 0;
}
