// Speed and size of every installed compressor at 800 x 600, against FFmpeg's own command
// line encoding the same frames with the same encoder settings on one thread.
//
//   codec_bench [frames] [picture] [code]
//
// With a code, only that entry is measured.
// The frames are a slow pan over a photograph (default: a sample landscape photo), 24-bit
// except for the run-length coder, which gets the same frames reduced to 8 bits. Our side
// is timed from the uncompressed DIB frames in memory to the compressed frames in memory;
// FFmpeg's side is the user and system time its -benchmark option reports for reading the
// raw frames, encoding them and writing an AVI file (program start-up excluded). Both are
// processor time, not wall time, so that other work on the machine does not decide the
// comparison. Each side runs three times and the fastest run counts.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/child_measurement.h"
#include "engine/avi/avi_services.h"
#include "engine/codecs/compressor.h"
#include "engine/frame/dib_frame.h"


namespace {

using moravel::DibFrame;
using moravel::codecs::Compressor;
using moravel::codecs::CompressorTable;

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kRuns = 3;

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A palette of 6 x 6 x 6 colours for the 8-bit frames.
std::vector<moravel::avi::RGBQUAD> cubePalette() {
  std::vector<moravel::avi::RGBQUAD> pal(256);
  for (int i = 0; i < 216; ++i) {
    pal[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>((i % 6) * 51),
                                        static_cast<std::uint8_t>((i / 6 % 6) * 51),
                                        static_cast<std::uint8_t>((i / 36) * 51), 0};
  }
  return pal;
}

struct Frames {
  std::vector<DibFrame> bgr;
  std::vector<DibFrame> indexed;
};

// Top-down BGR24 frames from the raw file, as bottom-up 24-bit and 8-bit DIB frames.
Frames load(const std::string& raw, int count) {
  const std::string bytes = slurp(raw);
  const std::size_t size = static_cast<std::size_t>(kWidth) * kHeight * 3;
  Frames f;
  for (int n = 0; n < count && (n + 1) * size <= bytes.size(); ++n) {
    DibFrame rgb(kWidth, kHeight, 24);
    DibFrame idx(kWidth, kHeight, 8, cubePalette());
    for (int y = 0; y < kHeight; ++y) {
      const auto* src = reinterpret_cast<const std::uint8_t*>(bytes.data()) + n * size + y * kWidth * 3;
      std::memcpy(rgb.scanLine(y), src, kWidth * 3);
      for (int x = 0; x < kWidth; ++x) {
        const int b = (src[3 * x] + 25) / 51, g = (src[3 * x + 1] + 25) / 51, r = (src[3 * x + 2] + 25) / 51;
        idx.scanLine(y)[x] = static_cast<std::uint8_t>(b + 6 * g + 36 * r);
      }
    }
    f.bgr.push_back(std::move(rgb));
    f.indexed.push_back(std::move(idx));
  }
  return f;
}

std::string text(moravel::avi::FOURCC c) {
  return {static_cast<char>(c), static_cast<char>(c >> 8), static_cast<char>(c >> 16),
          static_cast<char>(c >> 24)};
}

// FFmpeg's arguments for the encoder and settings each entry uses at quality 5000 with the
// encoder's own key-frame interval.
std::vector<std::string> ffmpegCodecArgs(const std::string& code, const Compressor& c) {
  const std::map<std::string, std::vector<std::string>> args = {
      {"MJPG", {"-c:v", "mjpeg", "-q:v", "9", "-pix_fmt", "yuvj420p"}},
      {"H264", {"-c:v", "libx264", "-preset", c.settings().value("Preset"), "-tune", "zerolatency",
                "-crf", "26.00", "-qcomp", "1", "-bf", "0", "-g", "250", "-pix_fmt", "yuv420p"}},
      {"FFV1", {"-c:v", "ffv1", "-level", "3", "-g", "12", "-pix_fmt", "bgr0"}},
      {"HFYU", {"-c:v", "huffyuv", "-pix_fmt", "rgb24"}},
      {"ZMBV", {"-c:v", "zmbv", "-compression_level", c.settings().value("Compression level"),
                "-g", "300", "-keyint_min", "300", "-pix_fmt", "bgr0"}},
      {"MPNG", {"-c:v", "png", "-pix_fmt", "rgb24"}},
      {"FMP4", {"-c:v", "mpeg4", "-q:v", "9", "-g", "12", "-bf", "0"}},
      {"XVID", {"-c:v", "mpeg4", "-q:v", "9", "-g", "12", "-bf", "0"}},
      {"cvid", {"-c:v", "cinepak", "-g", "12"}},
      {"CRAM", {"-c:v", "msvideo1", "-g", "12", "-pix_fmt", "rgb555le"}}};
  const auto it = args.find(code);
  return it == args.end() ? std::vector<std::string>{} : it->second;
}

// Processor time of this thread.
double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Result {
  double fps = 0;
  double bytesPerFrame = 0;
};

Result ours(Compressor& c, const std::vector<DibFrame>& frames) {
  Result best;
  for (int r = 0; r < kRuns; ++r) {
    moravel::codecs::EncoderParams p;
    p.input = frames[0].header();
    p.palette = frames[0].colorTable();
    p.quality = 5000;
    moravel::avi::HRESULT err = 0;
    const double start = cpuSeconds();
    auto enc = c.open(p, err);
    if (!enc) return {};
    std::size_t bytes = 0;
    std::vector<std::uint8_t> out;
    for (const auto& f : frames) {
      bool key = false;
      if (enc->encode(f.bits(), f.imageSize(), false, out, key) != 0) return {};
      bytes += out.size();
    }
    const double seconds = cpuSeconds() - start;
    best.fps = std::max(best.fps, frames.size() / seconds);
    best.bytesPerFrame = double(bytes) / frames.size();
  }
  return best;
}

Result ffmpeg(const std::vector<std::string>& codecArgs, const std::string& raw, int count,
              const std::string& dir) {
  Result best;
  const std::string out = dir + "/ffmpeg.avi", log = dir + "/ffmpeg.log";
  for (int r = 0; r < kRuns; ++r) {
    std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-y", "-hide_banner", "-nostats", "-benchmark",
                                     "-f", "rawvideo", "-pix_fmt", "bgr24", "-s",
                                     std::to_string(kWidth) + "x" + std::to_string(kHeight),
                                     "-r", "1", "-i", raw, "-frames:v", std::to_string(count),
                                     "-threads", "1"};
    argv.insert(argv.end(), codecArgs.begin(), codecArgs.end());
    argv.insert(argv.end(), {"-f", "avi", out});
    if (moravel::bench::runProgram(argv, log) != 0) return {};
    const std::string err = slurp(log);
    const auto user = err.find("utime="), system = err.find("stime=");
    if (user == std::string::npos || system == std::string::npos) return {};
    const double seconds = std::stod(err.substr(user + 6)) + std::stod(err.substr(system + 6));
    best.fps = std::max(best.fps, count / seconds);
    best.bytesPerFrame = double(std::filesystem::file_size(out)) / count;
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
  const std::string picture =
      argc > 2 ? argv[2] : std::string(MORAVEL_TESTMEDIA) + "/exif-orientation-examples/Landscape_1.jpg";
  const std::string dir = (std::filesystem::temp_directory_path() / ("moravel_codec_bench_" + std::to_string(getpid()))).string();
  std::filesystem::create_directories(dir);
  const std::string raw = dir + "/frames.bgr";
  // A pan across the photograph: every frame differs a little from the one before.
  const std::string pan = "scale=1000:750,crop=" + std::to_string(kWidth) + ":" + std::to_string(kHeight) +
                          ":n*3:n*2,format=bgr24";
  if (moravel::bench::runProgram({"ffmpeg", "-nostdin", "-y", "-v", "error", "-loop", "1", "-i", picture, "-vf", pan,
           "-frames:v", std::to_string(count), "-f", "rawvideo", raw},
          dir + "/prepare.log") != 0) {
    std::fprintf(stderr, "ffmpeg could not make the frames from %s\n", picture.c_str());
    return 1;
  }
  const Frames frames = load(raw, count);
  if (frames.bgr.size() != static_cast<std::size_t>(count)) return 1;

  std::printf("%d frames of %dx%d, quality 5000, one thread\n", count, kWidth, kHeight);
  std::printf("%-5s %5s %10s %12s %10s %12s %8s\n", "code", "bits", "ours fps", "ours B/frame",
              "ffmpeg fps", "ffmpeg B/fr", "ours/ff");
  const auto& table = CompressorTable::instance();
  int slower = 0;
  for (std::size_t i = 0; i < table.size(); ++i) {
    Compressor& c = *table.at(i);
    const std::string code = text(c.code());
    if (argc > 3 && code != argv[3]) continue;
    const bool indexed = !c.accepts(frames.bgr[0].header());
    const auto& input = indexed ? frames.indexed : frames.bgr;
    const Result a = ours(c, input);
    const auto codecArgs = ffmpegCodecArgs(code, c);
    const Result b = codecArgs.empty() ? Result{} : ffmpeg(codecArgs, raw, count, dir);
    if (b.fps > 0) {
      const double ratio = a.fps / b.fps;
      if (ratio < 1 / 1.1) ++slower;
      std::printf("%-5s %5d %10.1f %12.0f %10.1f %12.0f %7.2fx\n", code.c_str(), indexed ? 8 : 24,
                  a.fps, a.bytesPerFrame, b.fps, b.bytesPerFrame, ratio);
    } else {
      std::printf("%-5s %5d %10.1f %12.0f %10s %12s %8s\n", code.c_str(), indexed ? 8 : 24, a.fps,
                  a.bytesPerFrame, "-", "-", "-");
    }
    std::fflush(stdout);
  }
  std::filesystem::remove_all(dir);
  std::printf("%d entries more than 10 %% slower than ffmpeg\n", slower);
  return slower == 0 ? 0 : 2;
}
