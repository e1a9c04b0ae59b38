/*
 * Packs a decoder's result into one byte string and reads it back: a 16-byte header, then either
 * the problem's text or the pixel rows, never both. unpackDecodedPixels checks every length it
 * reads against the packing rules, so a result that is cut short or whose sizes disagree is
 * refused rather than read past its end.
 */
#include "engine/picture/decoded_pixels.h"

#include <cstring>

#include "engine/picture/declared_size.h"

namespace moravel {
namespace {

// Header: width and height (32 bits each), then flags (bit 0 transparency, the colours then
// premultiplied), three unused bytes, and the problem's length (32 bits), all in this
// machine's byte order: both ends are the same program's build.
constexpr std::uint8_t kAlpha = 1;

}  // namespace

// Example: natural 4000x3000 with wanted 1000x750 gives 1000x750; wanted 5000x750, 0x0 or
// 4000x3000 gives 4000x3000.
PixelSize shrunkSize(PixelSize natural, PixelSize wanted) {
  const bool shrink = wanted.width > 0 && wanted.height > 0 && wanted.width <= natural.width &&
                      wanted.height <= natural.height && wanted != natural;
  return shrink ? wanted : natural;
}

std::string packDecodedPixels(const DecodedPixels& decoded) {
  const std::string problem = decoded.problem.substr(0, kMaxProblemBytes);
  const std::uint32_t width = static_cast<std::uint32_t>(decoded.width),
                      height = static_cast<std::uint32_t>(decoded.height);
  const std::uint32_t problemBytes = static_cast<std::uint32_t>(problem.size());
  const std::uint8_t flags = decoded.alpha ? kAlpha : 0;
  // Bytes 9 to 11 stay zero.
  std::string out(kPixelsHeaderBytes, '\0');
  std::memcpy(out.data(), &width, 4);
  std::memcpy(out.data() + 4, &height, 4);
  out[8] = static_cast<char>(flags);
  std::memcpy(out.data() + 12, &problemBytes, 4);
  // A problem's result keeps the sizes in its header but carries no rows.
  if (!problem.empty()) return out + problem;
  out.append(reinterpret_cast<const char*>(decoded.pixels.data()), decoded.pixels.size());
  return out;
}

std::optional<PackedPixels> unpackDecodedPixels(const std::uint8_t* data, std::size_t size) {
  if (size < kPixelsHeaderBytes) return std::nullopt;
  std::uint32_t width = 0, height = 0, problemBytes = 0;
  std::memcpy(&width, data, 4);
  std::memcpy(&height, data + 4, 4);
  std::memcpy(&problemBytes, data + 12, 4);
  PackedPixels packed;
  const std::size_t rest = size - kPixelsHeaderBytes;
  if (problemBytes > 0) {
    // The text must fill the rest exactly and fit the cut made when packing; width and height are
    // not checked on this path.
    if (problemBytes != rest || problemBytes > kMaxProblemBytes) return std::nullopt;
    packed.problem.assign(reinterpret_cast<const char*>(data + kPixelsHeaderBytes), rest);
    return packed;
  }
  if (!declaredSizeProblem("", width, height).empty()) return std::nullopt;
  packed.width = static_cast<int>(width);
  packed.height = static_cast<int>(height);
  packed.alpha = (data[8] & kAlpha) != 0;
  if (rest == 0) return packed;
  // Example: a 3x2 picture needs exactly 24 bytes after the header, while a header alone (rest 0)
  // is accepted with rows left null.
  if (rest != std::size_t{width} * height * 4) return std::nullopt;
  packed.rows = data + kPixelsHeaderBytes;
  return packed;
}

}  // namespace moravel
