// Fuzz target: HEIF and AVIF pictures (libheif: primary image, transformations, grids, alpha).
#include "fuzz/picture_fuzz_input.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  moravel::fuzzing::startGui();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return moravel::fuzzing::fuzzPicture(data, size, "fuzz.heic");
}
