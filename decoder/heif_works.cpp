// moravel-heif-decoder: HEIF and AVIF pictures through libheif (heif_decode.h), its header
// alone or its pixels shrunk to the size drawn. libheif and its codecs (libde265, dav1d,
// aom) decode on threads, so this program may make threads, never processes.
#include <array>
#include <cstring>
#include <string>

#include "decoder/works.h"
#include "engine/picture/heif_decode.h"

namespace moravel::decoder {
namespace {

// libheif reads its plugin folders once, while files may still be opened.
void prepare(const std::vector<std::uint8_t>&) {
  initHeif();
}

std::string header(const std::vector<std::uint8_t>& input) {
  return packDecodedPixels(readHeifHeader(input.data(), input.size()));
}

// The size wanted comes first (width and height, 32 bits each), then the file.
std::string pixels(const std::vector<std::uint8_t>& input) {
  std::int32_t wanted[2] = {};
  if (input.size() < sizeof wanted)
    return packDecodedPixels({"the decoder was given no picture", 0, 0, false, {}});
  std::memcpy(wanted, input.data(), sizeof wanted);
  return packDecodedPixels(decodeHeif(input.data() + sizeof wanted, input.size() - sizeof wanted,
                                      {wanted[0], wanted[1]}));
}

constexpr std::array<Work, 2> kWorks = {{
    {"heif-info", prepare, header},
    {"heif-decode", prepare, pixels},
}};

}  // namespace

const Program& thisProgram() {
  // A 64-Mpx picture's planes, its pixels at 8 bits and the hand-over take about 1 GB.
  static const Program program{kWorks, 4, rlim_t{2} << 30};
  return program;
}

}  // namespace moravel::decoder
