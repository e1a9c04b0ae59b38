// Decode time and peak memory of one 12-MP picture (4000 x 3000) of each kind drawn into an
// 800 x 600 frame, stretched, as a recording draws it: the same photo as JPEG (the reference),
// PNG, WebP (lossy and lossless), HEIC and AVIF, made from it by ImageMagick. Each kind runs
// in a child process of its own (load once, draw `rounds` times, the fastest draw counts), so
// that the peak resident size is that kind's alone; "start" is a child that only starts.
//
//   picture_formats_bench [rounds] [folder]
//
// The pictures are made once into folder (default: $TMPDIR/moravel-picture-formats-bench).
#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/child_measurement.h"
#include "engine/picture/picture.h"
#include "engine/render/picture_frame.h"

namespace {

using namespace moravel;
using namespace moravel::bench;

struct Kind {
  const char* label;
  const char* file;
  std::vector<std::string> convertOptions;  // ImageMagick's, from the JPEG
};

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const char* tmp = std::getenv("TMPDIR");
  const std::string dir = argc > 2 ? argv[2] : std::string(tmp ? tmp : "/tmp") + "/moravel-picture-formats-bench";
  QDir().mkpath(QString::fromStdString(dir));
  const std::string jpeg = dir + "/photo.jpg";
  if (!QFileInfo::exists(QString::fromStdString(jpeg))) {
    // A photo enlarged to 12 MP with a little noise, so that it compresses like one.
    QImage photo = QImage(QString::fromStdString(std::string(MORAVEL_TESTMEDIA) + "/exif-orientation-examples/Landscape_1.jpg"))
                       .convertToFormat(QImage::Format_RGB32)
                       .scaled(4000, 3000, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    std::srand(12345);
    for (int y = 0; y < photo.height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(photo.scanLine(y));
      for (int x = 0; x < photo.width(); ++x) {
        const int n = std::rand() % 5 - 2;
        row[x] = qRgb(qBound(0, qRed(row[x]) + n, 255), qBound(0, qGreen(row[x]) + n, 255), qBound(0, qBlue(row[x]) + n, 255));
      }
    }
    photo.save(QString::fromStdString(jpeg), "JPG", 92);
  }
  const std::vector<Kind> kinds = {
      {"JPEG", "photo.jpg", {}},
      {"PNG", "photo.png", {}},
      {"WebP lossy", "photo.webp", {"-quality", "90"}},
      {"WebP lossless", "lossless.webp", {"-define", "webp:lossless=true"}},
      {"HEIC", "photo.heic", {"-quality", "90"}},
      {"AVIF", "photo.avif", {"-quality", "90"}},
  };
  for (const Kind& k : kinds) {
    const std::string path = dir + "/" + k.file;
    if (QFileInfo::exists(QString::fromStdString(path))) continue;
    std::vector<std::string> args = {"convert", jpeg};
    args.insert(args.end(), k.convertOptions.begin(), k.convertOptions.end());
    args.push_back(path);
    std::fprintf(stderr, "making %s ...\n", k.file);
    if (runProgram(args) != 0) {
      std::fprintf(stderr, "ImageMagick could not make %s\n", path.c_str());
      return 2;
    }
  }
  const ChildFigures start = measureInChild([] { return 0.0; });
  std::printf("%-14s %10s %10s %12s %14s\n", "kind", "file MB", "load ms", "draw ms", "peak MB (+start)");
  std::printf("%-14s %10s %10s %12s %10.1f\n", "start", "", "", "", start.maxRssKiB / 1024.0);
  for (const Kind& k : kinds) {
    const std::string path = dir + "/" + k.file;
    double loadSeconds = 0;
    const ChildFigures f = measureInChild([&] {
      const auto t0 = std::chrono::steady_clock::now();
      const auto picture = Picture::load(path);
      loadSeconds = secondsSince(t0);
      double best = 1e9;
      for (int r = 0; r < rounds; ++r) {
        const auto t = std::chrono::steady_clock::now();
        const QImage frame = renderPicture(*picture, 800, 600, true);
        best = std::min(best, secondsSince(t));
        if (frame.isNull()) std::exit(3);
      }
      // The load time travels in the fraction's place: whole milliseconds of load, then draw.
      return std::round(loadSeconds * 1000) * 1000 + best * 1000;
    });
    const double loadMs = std::floor(f.seconds / 1000), drawMs = f.seconds - loadMs * 1000;
    std::printf("%-14s %10.2f %10.0f %12.1f %10.1f (+%.1f)\n", k.label,
                static_cast<double>(QFileInfo(QString::fromStdString(path)).size()) / 1e6, loadMs, drawMs,
                f.maxRssKiB / 1024.0, (f.maxRssKiB - start.maxRssKiB) / 1024.0);
  }
  return 0;
}
