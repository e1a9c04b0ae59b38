// What the decoders' sandboxed child process costs per picture, against the decode itself:
//   start      moravel-decoder started, its filter loaded, an empty result handed back
//   hand-over  a 12-MP picture's pixels (48 MB) through the child, in and out
//   WMF, EMF   every sample metafile converted in this process and through the child
//   HEIC, AVIF a 12-MP photo's header read and its pixels decoded, shrunk to 800 x 600, in this
//              process (heif_decode.h) and drawn through moravel-heif-decoder as the loader
//              does (two children: the header, then the pixels)
//   TIFF, GIF  a 12-MP photo drawn into 800 x 600 in this process, against what the child
//              would add (start, the file in, the drawn or all pixels out)
//   recording  20 metafiles, and 24 HEIC photos, recorded by moravel-record on one thread
//              and on every core (MORAVEL_RECORD_PROGRAM names another build's recorder to
//              compare with)
//
//   decoder_sandbox_bench [rounds] [photos]
//
// photos defaults to picture_formats_bench's folder ($TMPDIR/moravel-picture-formats-bench),
// which holds photo.heic and photo.avif; photo.tif and photo.gif are made from its photo.jpg
// with ImageMagick (convert photo.jpg -compress lzw photo.tif; convert photo.jpg photo.gif).
#include <QDir>
#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/picture/heif_decode.h"
#include "engine/picture/isolated_call.h"
#include "engine/picture/metafile_convert.h"
#include "engine/picture/picture.h"
#include "engine/render/picture_frame.h"

namespace {

using namespace moravel;
using Clock = std::chrono::steady_clock;

double best(int rounds, const std::function<void()>& work) {
  double fastest = 1e9;
  for (int i = 0; i < rounds; ++i) {
    const auto start = Clock::now();
    work();
    fastest = std::min(fastest, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return fastest;
}

std::vector<std::uint8_t> slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> filesIn(const std::string& folder, const char* pattern) {
  std::vector<std::string> files;
  for (const QString& name : QDir(QString::fromStdString(folder)).entryList({QString::fromLatin1(pattern)}, QDir::Files, QDir::Name)) {
    files.push_back(folder + "/" + name.toStdString());
  }
  return files;
}

void isolated(const char* work, const std::vector<std::uint8_t>& input) {
  const IsolatedResult r = runIsolated(work, input.data(), input.size(), 20000, qsizetype{256} << 20);
  if (!r.output) std::fprintf(stderr, "%s failed: %s\n", work, r.failure.c_str());
}

// Converts every file in this process and through the child; prints the mean per picture.
void metafiles(const char* kind, const char* work, std::string (*convert)(const std::uint8_t*, std::size_t),
               const std::vector<std::string>& files, int rounds) {
  double inside = 0, child = 0;
  for (const std::string& file : files) {
    const std::vector<std::uint8_t> bytes = slurp(file);
    inside += best(rounds, [&] { convert(bytes.data(), bytes.size()); });
    child += best(rounds, [&] { isolated(work, bytes); });
  }
  const double n = static_cast<double>(files.size());
  std::printf("%-10s %3zu files  in process %7.2f ms  in the child %7.2f ms  added %6.2f ms a picture\n", kind,
              files.size(), inside / n * 1000, child / n * 1000, (child - inside) / n * 1000);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const char* tmp = std::getenv("TMPDIR");
  const std::string photos = argc > 2 ? argv[2] : std::string(tmp ? tmp : "/tmp") + "/moravel-picture-formats-bench";
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  const std::string media = MORAVEL_TESTMEDIA;

  const double start = best(rounds * 4, [] { isolated("check-echo", {}); });
  std::printf("start      %7.2f ms\n", start * 1000);
  const std::vector<std::uint8_t> pixels(std::size_t{4000} * 3000 * 4, 0x5a);
  const double handOver = best(rounds, [&] { isolated("check-echo", pixels); }) - start;
  std::printf("hand-over  %7.2f ms for 48 MB in and out (%.2f ms one way)\n", handOver * 1000, handOver * 500);

  metafiles("WMF", "wmf", wmfToSvg, filesIn(media + "/libwmf", "*.wmf"), rounds);
  metafiles("EMF", "emf", emfToSvg, filesIn(media + "/libemf2svg/emf", "*.emf"), rounds);

  // 12-MP photos in the kinds that decode in this process, each decoded and drawn into
  // 800 x 600 here, against what the child would add: its start, the file in, and either the
  // drawn pixels out (the child reduces) or all of them (the child hands back the picture).
  const std::vector<std::uint8_t> drawn(std::size_t{800} * 600 * 4, 0x5a);
  const double drawnOut = (best(rounds, [&] { isolated("check-echo", drawn); }) - start) / 2;
  for (const auto& [kind, file] : {std::pair{"HEIC", "photo.heic"}, std::pair{"AVIF", "photo.avif"}}) {
    const std::string path = photos + "/" + file;
    if (!QFile::exists(QString::fromStdString(path))) {
      std::printf("%-10s no %s (picture_formats_bench makes it)\n", kind, path.c_str());
      continue;
    }
    const std::vector<std::uint8_t> bytes = slurp(path);
    const double header = best(rounds, [&] { readHeifHeader(bytes.data(), bytes.size()); });
    const double inside = best(rounds, [&] {
      readHeifHeader(bytes.data(), bytes.size());
      decodeHeif(bytes.data(), bytes.size(), {800, 600});
    });
    const double headerChild = best(rounds, [&] { Picture::loadFromMemory(bytes, path); });
    const double child = best(rounds, [&] {
      const auto picture = Picture::loadFromMemory(bytes, path);
      renderPicture(*picture, 800, 600, true);
    });
    std::printf("%-10s 12 MP, %5.1f MB: in process %7.1f ms (header %.1f); through the child %7.1f ms (header %.1f): "
                "added %5.1f ms, %4.1f %%\n",
                kind, static_cast<double>(bytes.size()) / 1e6, inside * 1000, header * 1000, child * 1000,
                headerChild * 1000, (child - inside) * 1000, (child - inside) / inside * 100);
  }
  for (const auto& [kind, file] : {std::pair{"TIFF", "photo.tif"}, std::pair{"GIF", "photo.gif"}}) {
    const std::string path = photos + "/" + file;
    if (!QFile::exists(QString::fromStdString(path))) {
      std::printf("%-10s no %s (picture_formats_bench makes HEIC and AVIF; convert photo.jpg to the others)\n", kind,
                  path.c_str());
      continue;
    }
    const std::vector<std::uint8_t> bytes = slurp(path);
    const double decode = best(rounds, [&] {
      const auto picture = Picture::loadFromMemory(bytes, path);
      renderPicture(*picture, 800, 600, true);
    });
    const double fileIn = (best(rounds, [&] { isolated("check-echo", bytes); }) - start) / 2;
    const double reduced = start + fileIn + drawnOut, full = start + fileIn + handOver / 2;
    std::printf("%-10s 12 MP, %5.1f MB: decode and draw %7.1f ms; the child adds %5.1f ms (start %.1f, file in %.1f, "
                "800 x 600 out %.1f): %4.1f %%; with all pixels out %5.1f ms: %4.1f %%\n",
                kind, static_cast<double>(bytes.size()) / 1e6, decode * 1000, reduced * 1000, start * 1000,
                fileIn * 1000, drawnOut * 1000, reduced / decode * 100, full * 1000, full / decode * 100);
  }

#if defined(MORAVEL_RECORD)
  const char* otherRecorder = std::getenv("MORAVEL_RECORD_PROGRAM");
  const std::string recorder = otherRecorder ? otherRecorder : MORAVEL_RECORD;
  std::vector<std::string> metafilePictures;
  const std::vector<std::string> wmf = filesIn(media + "/libwmf", "*.wmf");
  const std::vector<std::string> emf = filesIn(media + "/libemf2svg/emf", "*.emf");
  for (std::size_t i = 0; metafilePictures.size() < 20; ++i) {
    metafilePictures.push_back(i % 2 ? emf[i / 2 % emf.size()] : wmf[i / 2 % wmf.size()]);
  }
  const std::vector<std::string> photoPictures(24, photos + "/photo.heic");
  const std::string target = std::string(tmp ? tmp : "/tmp") + "/moravel-decoder-bench.avi";
  using Pictures = const std::vector<std::string>*;
  for (const auto& [what, pictures] : {std::pair<const char*, Pictures>{"20 metafiles", &metafilePictures},
                                       std::pair<const char*, Pictures>{"24 HEIC photos", &photoPictures}}) {
    for (const char* threads : {"1", "0"}) {
      std::string command = recorder + " -W 1280 -H 720 -o " + target;
      if (std::string(threads) != "0") command += std::string(" --threads ") + threads;
      for (const std::string& picture : *pictures) command += " '" + picture + "'";
      command += " >/dev/null";
      const double seconds = best(rounds, [&] {
        if (std::system(command.c_str()) != 0) std::fprintf(stderr, "recording failed\n");
      });
      std::printf("recording  %s at 1280 x 720, %s: %.3f s\n", what,
                  std::string(threads) == "0" ? "every core" : "one thread", seconds);
    }
  }
  std::remove(target.c_str());
#endif
  return 0;
}
