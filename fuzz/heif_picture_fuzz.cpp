// Fuzz target: HEIF and AVIF pictures (libheif: primary image, transformations, grids, alpha),
// decoded in this process as moravel-heif-decoder decodes them: the header, then the pixels
// shrunk to a small frame, handed over and read back as the loader reads them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/picture/decoded_pixels.h"
#include "engine/picture/heif_decode.h"

namespace {

// Inputs beyond this only slow the fuzzer down; real pictures that matter fit.
constexpr std::size_t kMaxInput = 1 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace moravel;
  if (size > kMaxInput) return -1;
  const DecodedPixels header = readHeifHeader(data, size);
  if (!header.problem.empty()) return 0;
  const DecodedPixels decoded = decodeHeif(data, size, {64, 48});
  const std::string packed = packDecodedPixels(decoded);
  const auto read =
      unpackDecodedPixels(reinterpret_cast<const std::uint8_t*>(packed.data()), packed.size());
  // What the child hands back is always something the loader can read.
  if (!read ||
      (decoded.problem.empty() && (read->width != decoded.width || read->height != decoded.height)))
    std::abort();
  return 0;
}
