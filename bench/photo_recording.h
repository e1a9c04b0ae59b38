// What the photo recording benchmarks share: the big photos they record, running our
// recorder, FFmpeg or a piece of work in a child process and timing it, and the table of
// figures with the ratios that matter.
//
// Every measurement is the wall time of a child process of its own (start-up included for
// programs, since that is what users wait for) with its CPU time and peak resident size from
// wait4. The measurements of a bench run interleaved, one round after another, and the fastest
// run of each counts: other work on a shared machine only ever adds time, so the minimum is
// the figure that repeats, and interleaving spreads such work fairly over the contenders.
#pragma once

#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QRandomGenerator>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench/child_measurement.h"

#ifndef MORAVEL_RECORD
#define MORAVEL_RECORD "moravel-record"
#endif

namespace moravel::bench {

constexpr int kPhotos = 24;
constexpr int kPhotoWidth = 4000, kPhotoHeight = 3000;
// The long list, for memory: the photos over and over.
constexpr int kLongListRounds = 10;

inline int coreCount() {
  return std::max(1u, std::thread::hardware_concurrency());
}

inline std::string photoPath(const std::string& dir, int i) {
  char name[32];
  std::snprintf(name, sizeof name, "/photo_%02d.jpg", i);
  return dir + name;
}

// The photos in list order, `rounds` times over.
inline std::vector<std::string> photoList(const std::string& dir, int rounds) {
  std::vector<std::string> list;
  for (int r = 0; r < rounds; ++r)
    for (int i = 0; i < kPhotos; ++i) list.push_back(photoPath(dir, i));
  return list;
}

// FFmpeg's name for the list of photos, `rounds` times over: for more than one round, a
// folder of numbered links to the photos.
inline std::string photoPattern(const std::string& dir, int rounds = 1) {
  if (rounds == 1) return dir + "/photo_%02d.jpg";
  const std::string folder = dir + "/x" + std::to_string(rounds);
  QDir().mkpath(QString::fromStdString(folder));
  const std::vector<std::string> photos = photoList(dir, rounds);
  for (std::size_t i = 0; i < photos.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/photo_%04zu.jpg", i);
    QFile::link(QString::fromStdString(photos[i]), QString::fromStdString(folder + name));
  }
  return folder + "/photo_%04d.jpg";
}

// Photo-like JPEGs of 4000 x 3000 pixels (about 2 MB each) made from the sample photos,
// enlarged, with a little noise (plus or minus 2), at quality 92. Made once; kept in dir.
inline void makePhotos(const std::string& dir) {
  QDir().mkpath(QString::fromStdString(dir));
  QRandomGenerator random(12345);
  for (int i = 0; i < kPhotos; ++i) {
    const std::string path = photoPath(dir, i);
    if (QFileInfo::exists(QString::fromStdString(path))) continue;
    const std::string source = std::string(MORAVEL_TESTMEDIA) +
                               "/exif-orientation-examples/Landscape_" + std::to_string(i % 9) +
                               ".jpg";
    QImage photo =
        QImage(QString::fromStdString(source))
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

// ---- measuring ----

struct Figures {
  double wallSeconds = 0;
  double cpuSeconds = 0;
  long maxRssKiB = 0;
  bool ok = false;
};

// Runs a program to its end; its standard error goes to errPath.
inline Figures runTimed(const std::vector<std::string>& argv, const std::string& errPath) {
  const auto start = std::chrono::steady_clock::now();
  rusage usage{};
  Figures f;
  f.ok = runProgram(argv, errPath, &usage) == 0;
  f.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  f.cpuSeconds = cpuSecondsOf(usage);
  f.maxRssKiB = usage.ru_maxrss;
  return f;
}

// Runs a program that writes `output`, removed first and untimed: each run writes a new file,
// as a user's first recording does. Replacing a file costs more on some file systems (ext4
// writes the new file out before a rename or a truncation may replace the old one).
inline Figures runWriting(const std::vector<std::string>& argv, const std::string& output,
                          const std::string& errPath) {
  std::remove(output.c_str());
  return runTimed(argv, errPath);
}

// Runs work() in a forked child; the wall time is what work() measured of itself.
inline Figures runTimed(const std::function<double()>& work) {
  const ChildFigures child = measureInChild(work);
  return {child.seconds, child.cpuSeconds, child.maxRssKiB, true};
}

// Makes the photos in a child: the bench itself stays small and without a GUI application.
inline bool preparePhotos(const std::string& dir) {
  bool made = true;
  for (int i = 0; i < kPhotos; ++i)
    made = made && QFileInfo::exists(QString::fromStdString(photoPath(dir, i)));
  if (!made)
    runTimed([&] {
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
      int argc = 1;
      char name[] = "bench";
      char* argv[] = {name, nullptr};
      QGuiApplication app(argc, argv);
      makePhotos(dir);
      return 0.0;
    });
  double megabytes = 0;
  for (int i = 0; i < kPhotos; ++i) {
    const QFileInfo file(QString::fromStdString(photoPath(dir, i)));
    if (!file.exists()) return false;
    megabytes += static_cast<double>(file.size()) / 1e6;
  }
  std::printf("%d photos of %d x %d, %.2f MB on average, in %s\n", kPhotos, kPhotoWidth,
              kPhotoHeight, megabytes / kPhotos, dir.c_str());
  return true;
}

// Our command-line recorder on a list of pictures, with its options before them.
inline std::vector<std::string> recorderCommand(std::vector<std::string> options,
                                                const std::string& output,
                                                const std::vector<std::string>& pictures) {
  std::vector<std::string> argv{MORAVEL_RECORD};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back("-o");
  argv.push_back(output);
  argv.insert(argv.end(), pictures.begin(), pictures.end());
  return argv;
}

// FFmpeg reading the photos at one a second; with oneThread, decoding, filtering and encoding
// on one thread each, otherwise its own choice.
inline std::vector<std::string> ffmpegCommand(const std::string& pattern, bool oneThread,
                                              const std::vector<std::string>& outputOptions,
                                              const std::string& output) {
  std::vector<std::string> argv{"ffmpeg", "-nostdin", "-v", "error", "-y"};
  if (oneThread) argv.insert(argv.end(), {"-threads", "1", "-filter_threads", "1"});
  argv.insert(argv.end(), {"-framerate", "1", "-i", pattern});
  if (oneThread) argv.insert(argv.end(), {"-threads", "1"});
  argv.insert(argv.end(), outputOptions.begin(), outputOptions.end());
  argv.push_back(output);
  return argv;
}

// "codec,width,height,frames" of a video's first stream, the frames counted by decoding.
inline std::string probe(const std::string& video) {
  const std::string command =
      "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
      "stream=codec_name,width,height,nb_read_frames -of csv=p=0 '" +
      video + "' 2>&1";
  std::string text;
  if (std::FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, p)) text += buffer;
    ::pclose(p);
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// Cores kept busy by other work over the next second, from /proc/stat: the figures for all
// cores mean little when this is not near 0.
inline double busyCores() {
  const auto sample = [](long long& busy, long long& total) {
    busy = total = 0;
    std::FILE* f = std::fopen("/proc/stat", "r");
    if (!f) return;
    long long v[8] = {};
    if (std::fscanf(f, "cpu %lld %lld %lld %lld %lld %lld %lld %lld", &v[0], &v[1], &v[2], &v[3],
                    &v[4], &v[5], &v[6], &v[7]) == 8) {
      for (const long long x : v) total += x;
      busy = total - v[3] - v[4];  // all but idle and waiting for input/output
    }
    std::fclose(f);
  };
  long long busy0, total0, busy1, total1;
  sample(busy0, total0);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  sample(busy1, total1);
  return total1 > total0 ? coreCount() * static_cast<double>(busy1 - busy0) /
                               static_cast<double>(total1 - total0)
                         : 0;
}

inline std::string loadAverage() {
  char load[128] = {};
  if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (!std::fgets(load, sizeof load, f)) load[0] = 0;
    std::fclose(f);
  }
  std::string text(load);
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// One contender of a bench: its line in the table and how to run it once.
struct Entry {
  std::string job;
  std::string config;
  int pictures = kPhotos;
  std::function<Figures()> run;
  int runs = 0;  // at most this many; 0 for every round
  Figures best{};
  int done = 0;
  std::string failure;  // where to read why it failed
};

// A bench: its contenders, measured in interleaved rounds, and the ratios drawn from them.
class Bench {
 public:
  explicit Bench(int rounds) : rounds_(rounds) {}

  // Returns the entry's index. errPath names the file to read when it fails.
  int add(std::string job, std::string config, int pictures, std::function<Figures()> run,
          int runs = 0, std::string errPath = {}) {
    entries_.push_back({std::move(job),
                        std::move(config),
                        pictures,
                        std::move(run),
                        runs,
                        {},
                        0,
                        std::move(errPath)});
    return static_cast<int>(entries_.size()) - 1;
  }

  // Every entry `rounds` times (or its own fewer), one of each per round; the fastest run
  // counts, the peak is the largest any run reached.
  void measure() {
    before_ = loadAverage();
    std::printf("load average before: %s; cores busy with other work: %.2f\n", before_.c_str(),
                busyCores());
    std::printf("%d cores; each measurement run up to %d times, interleaved, the fastest counted\n",
                coreCount(), rounds_);
    for (int round = 0; round < rounds_; ++round) {
      for (Entry& e : entries_) {
        if ((e.runs > 0 && round >= e.runs) || (e.done > 0 && !e.best.ok)) continue;
        const Figures f = e.run();
        std::printf("  round %d  %-2s %-42s %s %7.2f s wall %7.2f s cpu %7.1f MB\n", round + 1,
                    e.job.c_str(), e.config.c_str(), f.ok ? "ok    " : "FAILED", f.wallSeconds,
                    f.cpuSeconds, f.maxRssKiB / 1024.0);
        std::fflush(stdout);
        const long peak = std::max(e.best.maxRssKiB, f.maxRssKiB);
        if (e.done == 0 || !f.ok || f.wallSeconds < e.best.wallSeconds) e.best = f;
        e.best.maxRssKiB = peak;
        ++e.done;
      }
    }
    after_ = loadAverage();
    std::printf("cores busy with other work after: %.2f\n", busyCores());
  }

  const Figures& figures(int index) const { return entries_[static_cast<std::size_t>(index)].best; }

  bool allOk() const {
    return std::all_of(entries_.begin(), entries_.end(), [](const Entry& e) { return e.best.ok; });
  }

  // A ratio with its target: at least (or at most) `target`; none when target is 0.
  void ratio(std::string name, double value, double target, bool atLeast) {
    ratios_.push_back({std::move(name), value, target, atLeast});
  }

  void printTable() const {
    std::printf("\n%-3s %-42s %8s %8s %10s %8s %9s\n", "job", "program / configuration", "wall s",
                "cpu s", "pictures/s", "cpu/wall", "peak MB");
    for (const Entry& e : entries_) {
      const Figures& f = e.best;
      if (!f.ok) {
        std::printf("%-3s %-42s FAILED%s%s\n", e.job.c_str(), e.config.c_str(),
                    e.failure.empty() ? "" : ", see ", e.failure.c_str());
        continue;
      }
      std::printf("%-3s %-42s %8.2f %8.2f %10.1f %8.2f %9.1f\n", e.job.c_str(), e.config.c_str(),
                  f.wallSeconds, f.cpuSeconds, e.pictures / f.wallSeconds,
                  f.cpuSeconds / f.wallSeconds, f.maxRssKiB / 1024.0);
    }
    std::printf("\n%-58s %8s %10s  %s\n", "ratio", "value", "target", "");
    for (const Ratio& r : ratios_) {
      if (r.target == 0) {
        std::printf("%-58s %8.2f %10s  %s\n", r.name.c_str(), r.value, "-", "for information");
        continue;
      }
      const bool met = r.atLeast ? r.value >= r.target : r.value <= r.target;
      // How far off, as a share of the target.
      const double off =
          r.atLeast ? (r.target - r.value) / r.target : (r.value - r.target) / r.target;
      char verdict[64];
      if (met) {
        std::snprintf(verdict, sizeof verdict, "met");
      } else {
        std::snprintf(verdict, sizeof verdict, "missed by %.0f %%", 100 * off);
      }
      std::printf("%-58s %8.2f %s %7.2f  %s\n", r.name.c_str(), r.value,
                  r.atLeast ? ">=" : "<=", r.target, verdict);
    }
    std::printf("\nload average before: %s\nload average after:  %s\n", before_.c_str(),
                after_.c_str());
  }

 private:
  struct Ratio {
    std::string name;
    double value;
    double target;
    bool atLeast;
  };
  int rounds_;
  std::vector<Entry> entries_;
  std::vector<Ratio> ratios_;
  std::string before_, after_;
};

// The command line both photo benches take: [rounds] [folder].
struct BenchArguments {
  int rounds = 5;
  std::string dir;
};

inline BenchArguments benchArguments(int argc, char** argv) {
  BenchArguments a;
  if (argc >= 2) a.rounds = std::max(1, std::atoi(argv[1]));
  a.dir = argc >= 3 ? argv[2] : QDir::tempPath().toStdString() + "/moravel-picture-bench";
  return a;
}

// Our recorder's entries in a bench.
struct RecorderEntries {
  int oneThread, allCores, longList;
  std::vector<std::string> outputs;  // what they write, to check and remove afterwards
};

// Adds our recorder on the photos at one thread and at one per core, and on the long list at
// one per core, for its memory (once, unless longListRuns says otherwise; 0: every round).
inline RecorderEntries addRecorder(Bench& bench, const std::string& job, const std::string& dir,
                                   const std::vector<std::string>& options, int longListRuns = 1,
                                   const std::string& extension = ".avi") {
  RecorderEntries r{};
  const int cores = coreCount();
  const auto add = [&](int threads, int listRounds, int runs) {
    const std::string name =
        "ours-" + job + "-t" + std::to_string(threads) + "-x" + std::to_string(listRounds);
    const std::string output = dir + "/" + name + extension, log = dir + "/" + name + ".log";
    std::vector<std::string> withThreads = options;
    withThreads.insert(withThreads.end(), {"--threads", std::to_string(threads)});
    const auto argv = recorderCommand(withThreads, output, photoList(dir, listRounds));
    r.outputs.push_back(output);
    const std::string config =
        "moravel-record --threads " + std::to_string(threads) +
        (listRounds > 1 ? ", " + std::to_string(kPhotos * listRounds) + " pictures" : "");
    return bench.add(
        job, config, kPhotos * listRounds,
        [argv, output, log] { return runWriting(argv, output, log); }, runs, log);
  };
  r.oneThread = add(1, 1, 0);
  r.allCores = add(cores, 1, 0);
  r.longList = add(cores, kLongListRounds, longListRuns);
  return r;
}

// Adds FFmpeg writing dir/name.avi (or another extension) from the photos (`listRounds` times over) with these
// output options; returns the entry's index.
inline int addFfmpeg(Bench& bench, const std::string& job, const std::string& dir,
                     const std::string& config, const std::string& name, bool oneThread,
                     const std::vector<std::string>& outputOptions,
                     std::vector<std::string>& outputs, int listRounds = 1,
                     const std::string& extension = ".avi") {
  const std::string output = dir + "/" + name + extension, log = dir + "/" + name + ".log";
  const auto argv = ffmpegCommand(photoPattern(dir, listRounds), oneThread, outputOptions, output);
  outputs.push_back(output);
  return bench.add(
      job, config, kPhotos * listRounds,
      [argv, output, log] { return runWriting(argv, output, log); }, 0, log);
}

// Checks the recorded files once (codec, size and frame count) and removes them.
inline void checkAndRemove(const std::vector<std::string>& outputs) {
  std::printf("\noutputs (codec,width,height,frames):\n");
  for (const std::string& file : outputs) {
    std::printf("  %-60s %s\n", file.c_str(), probe(file).c_str());
    std::remove(file.c_str());
  }
}

// The memory of our recorder on the short and the long list: under a limit and flat.
inline void memoryRatios(Bench& bench, const std::string& job, const RecorderEntries& r) {
  const double shortMB = bench.figures(r.allCores).maxRssKiB / 1024.0;
  const double longMB = bench.figures(r.longList).maxRssKiB / 1024.0;
  bench.ratio(job + ": ours peak MB, " + std::to_string(kPhotos) + " pictures", shortMB, 200,
              false);
  bench.ratio(job + ": ours peak MB, " + std::to_string(kPhotos * kLongListRounds) + " pictures",
              longMB, 200, false);
  bench.ratio(job + ": ours peak " + std::to_string(kPhotos * kLongListRounds) + " / " +
                  std::to_string(kPhotos) + " pictures (flat)",
              longMB / shortMB, 1.10, false);
}

// What every photo bench reports last: how much the cores gain, the memory, the files
// checked, the table. Returns the bench's exit status.
inline int finishBench(Bench& bench, const std::string& job, const RecorderEntries& ours,
                       const std::vector<std::string>& outputs) {
  bench.ratio(job + ": ours 1 thread wall / ours all cores wall",
              bench.figures(ours.oneThread).wallSeconds / bench.figures(ours.allCores).wallSeconds, 0,
              false);
  memoryRatios(bench, job, ours);
  checkAndRemove(outputs);
  bench.printTable();
  return bench.allOk() ? 0 : 1;
}

}  // namespace moravel::bench
