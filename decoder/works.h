// What a decoder program can be asked to do, by name: its decoders, and the checks that the
// sandbox holds (each tries one thing the filter forbids, and must die trying), which every
// decoder program has. main.cpp, the filter and the checks are shared; each program adds its
// works and says how its process is bounded (thisProgram).
#pragma once

#include <sys/resource.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace moravel::decoder {

struct Work {
  std::string_view name;
  // Runs before the filter goes on, with the input: opens what the decoder will need from
  // files (fonts, plugin folders). May be null.
  void (*prepare)(const std::vector<std::uint8_t>& input);
  // Runs under the filter; the bytes to hand back.
  std::string (*run)(const std::vector<std::uint8_t>& input);
};

struct Program {
  std::span<const Work> works;
  // How many threads its decoders may run at once. With more than one, the filter lets the
  // process make threads (never processes), and its limit of processes is left as it was:
  // threads count against it, so only the filter can keep processes from being made.
  int threads = 1;
  rlim_t memoryBytes = rlim_t{1} << 30;
  // Runs after the work's prepare, before the filter goes on (may be null).
  void (*beforeFilter)() = nullptr;
};

// Defined by each decoder program.
const Program& thisProgram();

// The work of that name, the program's own or a check; null for none.
const Work* findWork(std::string_view name);

}  // namespace moravel::decoder
