// Fuzz target: GIF pictures (giflib: records up to the first frame, interlacing, transparency).
#include "fuzz/picture_fuzz_input.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  moravel::fuzzing::startGui();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return moravel::fuzzing::fuzzPicture(data, size, "fuzz.gif");
}
