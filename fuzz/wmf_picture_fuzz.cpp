// Fuzz target: plain metafiles (header checks, the record repair, libwmf in its child process,
// the text repair, the SVG renderer).
#include <cstdio>
#include <cstdlib>

#include "engine/picture/wmf_repair.h"
#include "fuzz/picture_fuzz_input.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  moravel::fuzzing::startGui();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > moravel::fuzzing::kMaxInput) return -1;
  // The repair runs here as well as in the converter's child process, whose coverage the
  // fuzzer does not see: this way it steers by the records the repair takes apart. What the
  // repair makes needs no second repair.
  std::vector<std::uint8_t> repaired(data, data + size);
  if (moravel::repairForLibwmf(repaired) > 0) {
    std::vector<std::uint8_t> again = repaired;
    if (moravel::repairForLibwmf(again) != 0) {
      std::fprintf(stderr, "wmf_picture_fuzz: the repaired metafile was repaired again\n");
      std::abort();
    }
  }
  return moravel::fuzzing::fuzzPicture(data, size, "fuzz.wmf");
}
