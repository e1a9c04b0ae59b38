// Speed and peak memory of recording big photos: 24 photo-like JPEGs of 4000 x 3000 pixels
// (about 2 MB each) into an 800 x 600 24-bit uncompressed AVI, stretched, through
// TAviComposer::AddPicture. Beside it, on the same files:
//   ffmpeg  — `ffmpeg -threads 1 -filter_threads 1` decoding, scaling to 800 x 600 and writing
//             a rawvideo AVI: the same job done by a general tool;
//   floor   — libjpeg-turbo decoding every file at 1/8 scale in one process, nothing else:
//             what no JPEG recorder can beat.
//
//   picture_bench [folder] [rounds] [repeats]
//
// The photos are made once into folder (default: $TMPDIR/moravel-picture-bench) from the
// sample photos, enlarged, with a little noise (plus or minus 2), at quality 92. Every measurement runs in a
// child process of its own; its peak resident size (ru_maxrss) and CPU time come from wait4.
// Our recording also runs over the list three times, to show memory does not grow with it.
// Each job runs `repeats` times (default 5) and the fastest run counts: a shared virtual
// machine only ever adds time, so the minimum is the figure that repeats from run to run.
#include <sys/resource.h>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QRandomGenerator>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "bench/child_measurement.h"
#include "engine/composer/avi_composer.h"
#include "engine/picture/picture.h"


namespace {

constexpr int kPhotos = 24;
constexpr int kPhotoWidth = 4000, kPhotoHeight = 3000;
constexpr int kFrameWidth = 800, kFrameHeight = 600;

std::string photoPath(const std::string& dir, int i) {
  char name[32];
  std::snprintf(name, sizeof name, "/photo_%02d.jpg", i);
  return dir + name;
}

void makePhotos(const std::string& dir) {
  QDir().mkpath(QString::fromStdString(dir));
  QRandomGenerator random(12345);
  for (int i = 0; i < kPhotos; ++i) {
    const std::string path = photoPath(dir, i);
    if (QFileInfo::exists(QString::fromStdString(path))) continue;
    const std::string source = std::string(MORAVEL_TESTMEDIA) + "/exif-orientation-examples/Landscape_" +
                               std::to_string(i % 9) + ".jpg";
    QImage photo = QImage(QString::fromStdString(source))
                       .convertToFormat(QImage::Format_RGB32)
                       .scaled(kPhotoWidth, kPhotoHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (i % 2) photo = photo.mirrored(true, false);
    for (int y = 0; y < photo.height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(photo.scanLine(y));
      for (int x = 0; x < photo.width(); ++x) {
        const int n = static_cast<int>(random.bounded(5)) - 2;
        row[x] = qRgb(qBound(0, qRed(row[x]) + n, 255), qBound(0, qGreen(row[x]) + n, 255),
                      qBound(0, qBlue(row[x]) + n, 255));
      }
    }
    photo.save(QString::fromStdString(path), "JPG", 92);
  }
}

// ---- the measured jobs, each run in its own child process ----

int recordWithMoravel(const std::string& dir, int rounds) {
  moravel::TAviComposer writer(1920, 1080);
  writer.filename = dir + "/moravel.avi";
  writer.Width = kFrameWidth;
  writer.Height = kFrameHeight;
  writer.Stretch = true;
  writer.BeginVideo();
  for (int r = 0; r < rounds; ++r)
    for (int i = 0; i < kPhotos; ++i) writer.AddPicture(*moravel::Picture::load(photoPath(dir, i)));
  writer.EndVideo();
  writer.WriteOutput();
  return 0;
}

int decodeFloor(const std::string& dir) {
  std::vector<JSAMPLE> row;
  for (int i = 0; i < kPhotos; ++i) {
    std::ifstream in(photoPath(dir, i), std::ios::binary | std::ios::ate);
    std::vector<unsigned char> bytes(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);  // the files are ours and sound
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.scale_num = 1;
    cinfo.scale_denom = 8;
    jpeg_start_decompress(&cinfo);
    row.resize(static_cast<std::size_t>(cinfo.output_width) * cinfo.output_components);
    JSAMPROW rows[1] = {row.data()};
    while (cinfo.output_scanline < cinfo.output_height) jpeg_read_scanlines(&cinfo, rows, 1);
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
  }
  return 0;
}

// ---- measuring ----

struct Figures {
  double wallSeconds = 0;
  double cpuSeconds = 0;
  long maxRssKiB = 0;
  bool ok = false;
};

Figures measure(const std::vector<std::string>& argv) {
  const auto start = std::chrono::steady_clock::now();
  Figures f;
  rusage usage{};
  f.ok = moravel::bench::runProgram(argv, {}, &usage) == 0;
  f.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  f.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  f.maxRssKiB = usage.ru_maxrss;
  return f;
}

// The fastest of `repeats` runs; the peak is the largest any run reached.
Figures best(const std::vector<std::string>& argv, int repeats) {
  Figures result = measure(argv);
  for (int i = 1; i < repeats && result.ok; ++i) {
    const Figures f = measure(argv);
    if (!f.ok) return f;
    const long peak = std::max(result.maxRssKiB, f.maxRssKiB);
    if (f.cpuSeconds < result.cpuSeconds) result = f;
    result.maxRssKiB = peak;
  }
  return result;
}

void report(const char* name, const Figures& f, int pictures) {
  std::printf("%-22s %s  wall %7.2f s  cpu %7.2f s  %6.1f ms/picture (cpu)  %6.1f pictures/s (cpu)  peak %6.1f MB\n",
              name, f.ok ? "ok    " : "FAILED", f.wallSeconds, f.cpuSeconds, 1000 * f.cpuSeconds / pictures,
              pictures / f.cpuSeconds, f.maxRssKiB / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
  // Recording runs inside the program's already running application; starting one (fonts
  // and all) is not part of it, and JPEGs need none.
  if (argc >= 3 && std::strcmp(argv[1], "--moravel") == 0) {
    return recordWithMoravel(argv[2], argc >= 4 ? std::atoi(argv[3]) : 1);
  }
  if (argc >= 3 && std::strcmp(argv[1], "--floor") == 0) return decodeFloor(argv[2]);
  if (argc >= 3 && std::strcmp(argv[1], "--make-photos") == 0) {
    QGuiApplication app(argc, argv);
    makePhotos(argv[2]);
    return 0;
  }

  const std::string dir = argc >= 2 ? argv[1] : QDir::tempPath().toStdString() + "/moravel-picture-bench";
  const int rounds = argc >= 3 ? std::atoi(argv[2]) : 3;
  const int repeats = argc >= 4 ? std::max(1, std::atoi(argv[3])) : 5;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const std::string self = "/proc/self/exe";
  const std::string exe = QFileInfo(QString::fromStdString(self)).canonicalFilePath().toStdString();
  // Made in a child too: this process stays small, and a child's peak is only its own.
  if (!measure({exe, "--make-photos", dir}).ok) return 1;
  double megabytes = 0;
  for (int i = 0; i < kPhotos; ++i) megabytes += QFileInfo(QString::fromStdString(photoPath(dir, i))).size() / 1e6;
  std::printf("%d photos of %d x %d, %.2f MB on average, in %s\n", kPhotos, kPhotoWidth, kPhotoHeight,
              megabytes / kPhotos, dir.c_str());
  char load[128] = {};
  if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (!std::fgets(load, sizeof load, f)) load[0] = 0;
    std::fclose(f);
  }
  std::printf("load average before: %s", load);
  std::printf("each job run %d times, the fastest counted\n", repeats);

  const Figures moravel = best({exe, "--moravel", dir, "1"}, repeats);
  const Figures moravelLong = best({exe, "--moravel", dir, std::to_string(rounds)}, repeats);
  const Figures ffmpeg = best({"ffmpeg", "-nostdin", "-v", "error", "-y", "-threads", "1", "-filter_threads", "1",
                                  "-framerate", "1", "-i", dir + "/photo_%02d.jpg", "-vf",
                                  "scale=" + std::to_string(kFrameWidth) + ":" + std::to_string(kFrameHeight),
                                  "-pix_fmt", "bgr24", "-c:v", "rawvideo", dir + "/ffmpeg.avi"},
                              repeats);
  const Figures floor = best({exe, "--floor", dir}, repeats);

  report("moravel", moravel, kPhotos);
  report(("moravel x" + std::to_string(rounds)).c_str(), moravelLong, kPhotos * rounds);
  report("ffmpeg -threads 1", ffmpeg, kPhotos);
  report("floor (1/8 decode)", floor, kPhotos);
  std::printf("moravel vs ffmpeg: %.2f x the throughput; moravel vs floor: %.2f x the time (cpu)\n",
              ffmpeg.cpuSeconds / moravel.cpuSeconds, moravel.cpuSeconds / floor.cpuSeconds);
  if (rounds > 1) {
    std::printf("moravel per further picture (x%d minus x1): %.1f ms (cpu)\n", rounds,
                1000 * (moravelLong.cpuSeconds - moravel.cpuSeconds) / (kPhotos * (rounds - 1)));
  }
  if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fgets(load, sizeof load, f)) std::printf("load average after: %s", load);
    std::fclose(f);
  }
  return moravel.ok && moravelLong.ok && floor.ok ? 0 : 1;
}
