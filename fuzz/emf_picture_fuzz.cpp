// Fuzz target: enhanced metafiles (header checks, libemf2svg in its child process, the SVG renderer).
#include "fuzz/picture_fuzz_input.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  moravel::fuzzing::startGui();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return moravel::fuzzing::fuzzPicture(data, size, "fuzz.emf");
}
