// Start-up: what `moravel-record --version` costs, and what the first use of FFmpeg's module
// adds to a job that needs it (finding and loading moravel-media.so with the libraries it
// pulls in, then making the compressor table's FFmpeg entries), with the libraries mapped
// before and after. Each measurement runs in a process of its own; the best of the rounds
// counts.
//   startup_bench [ROUNDS]
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>

#include "bench/child_measurement.h"
#include "engine/codecs/compressor.h"
#include "engine/media_module/media_module.h"

#ifndef MORAVEL_RECORD
#define MORAVEL_RECORD "moravel-record"
#endif

using namespace moravel;
using Clock = std::chrono::steady_clock;

namespace {

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The shared libraries this process has mapped.
std::size_t mappedLibraries() {
  std::ifstream maps("/proc/self/maps");
  std::set<std::string> files;
  for (std::string line; std::getline(maps, line);) {
    const std::size_t slash = line.find('/');
    if (slash != std::string::npos && line.find(".so", slash) != std::string::npos) files.insert(line.substr(slash));
  }
  return files.size();
}

const media::MediaModule& loadModule() {
  const media::MediaModule* module = media::mediaModule();
  if (module == nullptr) throw std::runtime_error(media::mediaModuleProblem());
  return *module;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 20;
  double version = 1e9, load = 1e9, entries = 1e9;
  for (int i = 0; i < rounds; ++i) {
    const auto start = Clock::now();
    if (bench::runProgram({MORAVEL_RECORD, "--version"}) != 0) return 1;
    version = std::min(version, since(start));
    load = std::min(load, bench::measureInChild([] {
                            const auto t = Clock::now();
                            loadModule();
                            return since(t);
                          }).seconds);
    entries = std::min(entries, bench::measureInChild([] {
                                  loadModule();
                                  const auto t = Clock::now();
                                  if (codecs::CompressorTable::instance().size() < 2) throw std::runtime_error("no entries");
                                  return since(t);
                                }).seconds);
  }
  const bench::ChildFigures libraries = bench::measureInChild([] {
    const std::size_t before = mappedLibraries();
    loadModule();
    std::printf("libraries mapped: %zu before the module, %zu with it\n", before, mappedLibraries());
    std::fflush(stdout);
    return 0.0;
  });
  (void)libraries;
  std::printf("%s --version: %.1f ms (best of %d)\n", MORAVEL_RECORD, version * 1e3, rounds);
  std::printf("first use of the FFmpeg module: loading %.1f ms, its compressor entries %.1f ms (best of %d)\n",
              load * 1e3, entries * 1e3, rounds);
  return 0;
}
