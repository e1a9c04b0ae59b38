// Throughput and peak memory of writing uncompressed 1024 x 768 32-bit frames through the
// writer component, against a plain sequential write of the same bytes to the same disk.
//
//   write_bench [folder] [frames-small] [frames-large]
//
// Each measurement runs in a child process of its own, so that its peak resident size
// (ru_maxrss) is its own. Both writes end with fsync, so both are timed to the disk.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench/child_measurement.h"
#include "engine/composer/avi_composer.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kBits = 32;

struct Figures {
  double seconds = 0;
  double bytes = 0;
  long maxRssKiB = 0;
};

moravel::DibFrame makeFrame() {
  moravel::DibFrame frame(kWidth, kHeight, kBits);
  for (std::size_t i = 0; i < frame.imageSize(); ++i) frame.bits()[i] = static_cast<std::uint8_t>(i * 131 + 7);
  return frame;
}

void syncFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

double composerWrite(const std::string& path, int frames) {
  moravel::TAviComposer writer(1920, 1080);
  writer.filename = path;
  writer.Width = kWidth;
  writer.Height = kHeight;
  writer.FrameTime = 40;
  writer.setPixelFormat(moravel::TPixelFormat::pf32bit);
  moravel::DibFrame frame = makeFrame();
  const auto start = std::chrono::steady_clock::now();
  writer.BeginVideo();
  for (int i = 0; i < frames; ++i) {
    std::memcpy(frame.bits(), &i, sizeof i);  // every frame differs
    writer.AddBitmapFrame(frame, true);
  }
  writer.EndVideo();
  writer.WriteOutput();
  syncFile(path);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double plainWrite(const std::string& path, int frames) {
  moravel::DibFrame frame = makeFrame();
  const auto start = std::chrono::steady_clock::now();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) std::exit(2);
  for (int i = 0; i < frames; ++i) {
    std::memcpy(frame.bits(), &i, sizeof i);
    std::size_t done = 0;
    while (done < frame.imageSize()) {
      const ssize_t n = ::write(fd, frame.bits() + done, frame.imageSize() - done);
      if (n <= 0) std::exit(3);
      done += static_cast<std::size_t>(n);
    }
  }
  ::fsync(fd);
  ::close(fd);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs one measurement in a child process; returns its time and peak memory.
Figures measure(bool composer, const std::string& path, int frames) {
  const moravel::bench::ChildFigures child = moravel::bench::measureInChild(
      [&] { return composer ? composerWrite(path, frames) : plainWrite(path, frames); });
  Figures f;
  f.seconds = child.seconds;
  f.maxRssKiB = child.maxRssKiB;
  f.bytes = static_cast<double>(std::filesystem::file_size(path));
  std::filesystem::remove(path);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string();
  const int small = argc > 2 ? std::atoi(argv[2]) : 100;
  const int large = argc > 3 ? std::atoi(argv[3]) : 400;
  const double frameMiB = kWidth * kHeight * (kBits / 8) / 1048576.0;
  std::printf("frames of %d x %d at %d bits (%.2f MiB each), folder %s\n", kWidth, kHeight, kBits, frameMiB,
              folder.c_str());
  for (const int frames : {small, large}) {
    // Alternate which goes first, so that neither is favoured by what the one before left in
    // the page cache or the disk's queue; keep the best of each.
    Figures best[2];
    for (int round = 0; round < 4; ++round) {
      for (int k = 0; k < 2; ++k) {
        const bool composer = (round + k) % 2 == 1;
        const Figures f = measure(composer, folder + (composer ? "/bench-composer.avi" : "/bench-plain.bin"), frames);
        Figures& b = best[composer ? 1 : 0];
        if (b.seconds == 0 || f.seconds < b.seconds) b = f;
      }
    }
    const double plainMBs = best[0].bytes / 1e6 / best[0].seconds;
    const double composerMBs = best[1].bytes / 1e6 / best[1].seconds;
    std::printf("%5d frames: plain write %8.1f MB/s (peak %6.1f MiB) | composer %8.1f MB/s (peak %6.1f MiB) | "
                "ratio %.2f\n",
                frames, plainMBs, best[0].maxRssKiB / 1024.0, composerMBs, best[1].maxRssKiB / 1024.0,
                composerMBs / plainMBs);
  }
  return 0;
}
