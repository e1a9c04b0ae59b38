// Peak memory and speed of recording with a compressed soundtrack: one picture and an MP3 of
// ten seconds, then of one hour (44.1 kHz stereo, 128 kbit/s, made once by ffmpeg), recorded
// by moravel-record on the fly and through the scratch file. The memory must not grow with
// the soundtrack's length: only one decoded frame is held at a time.
//
//   soundtrack_decode_bench [folder] [minutes]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/child_measurement.h"

namespace {

using namespace moravel::bench;

std::string makeMp3(const std::string& dir, const std::string& name, int seconds) {
  const std::string path = dir + "/" + name;
  if (std::filesystem::exists(path)) return path;
  std::fprintf(stderr, "making %s ...\n", name.c_str());
  // Two tones a little apart, so that the encoder has real work, and noise.
  const std::string source = "sine=frequency=440:sample_rate=44100:duration=" + std::to_string(seconds);
  if (runProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", source, "-f", "lavfi", "-i",
                  "anoisesrc=color=pink:amplitude=0.1:sample_rate=44100:duration=" + std::to_string(seconds),
                  "-filter_complex", "amerge=inputs=2", "-ac", "2", "-c:a", "libmp3lame", "-b:a", "128k", path}) != 0) {
    std::fprintf(stderr, "ffmpeg could not make %s\n", path.c_str());
    std::exit(2);
  }
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  const char* tmp = std::getenv("TMPDIR");
  const std::string dir = argc > 1 ? argv[1] : std::string(tmp ? tmp : "/tmp") + "/moravel-soundtrack-decode-bench";
  const int minutes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 60;
  std::filesystem::create_directories(dir);
  const std::string picture = dir + "/picture.bmp";
  if (!std::filesystem::exists(picture)) {
    runProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "color=c=teal:s=64x48", "-frames:v", "1", picture});
  }
  const std::string shortSong = makeMp3(dir, "short.mp3", 10);
  const std::string longSong = makeMp3(dir, "long" + std::to_string(minutes) + ".mp3", minutes * 60);
  std::printf("%-10s %-12s %10s %12s\n", "soundtrack", "mode", "wall s", "peak MB");
  for (const auto& [label, song] : {std::pair<std::string, std::string>{"10 s", shortSong}, std::pair<std::string, std::string>{std::to_string(minutes) + " min", longSong}}) {
    for (const bool scratch : {false, true}) {
      std::vector<std::string> args = {MORAVEL_RECORD, "-o", dir + "/out.avi", "-W", "64", "-H", "48", "-s", song};
      if (scratch) args.push_back("--scratch");
      args.push_back(picture);
      rusage usage{};
      const auto start = std::chrono::steady_clock::now();
      if (runProgram(args, dir + "/record.err", &usage) != 0) {
        std::fprintf(stderr, "moravel-record failed; see %s/record.err\n", dir.c_str());
        return 3;
      }
      const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      std::printf("%-10s %-12s %10.2f %12.1f\n", label.c_str(), scratch ? "--scratch" : "on the fly", wall,
                  usage.ru_maxrss / 1024.0);
    }
  }
  std::filesystem::remove(dir + "/out.avi");
  return 0;
}
