// Run-length coding of 4- and 8-bit bottom-up frames (the bitmap RLE4 and RLE8 forms), and
// the "MRLE" entry of the compressor table built on it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/codecs/compressor.h"

namespace moravel::codecs {

constexpr std::uint32_t BI_RLE8 = 1;
constexpr std::uint32_t BI_RLE4 = 2;

// Encodes one frame of `height` rows of `width` colour indices at bitCount 4 or 8, rows
// bottom-up and padded to 4 bytes as in a DIB. Rows are coded bottom row first; each ends
// with an end-of-line escape except the last, which ends with end-of-bitmap. A result
// that would be exactly as long as the uncompressed frame (which readers take for an
// uncompressed frame) is made longer by an escape that draws nothing.
std::vector<std::uint8_t> encodeRle(const std::uint8_t* bits, int width, int height, int bitCount);

class RleCompressor final : public Compressor {
 public:
  FOURCC code() const override;
  std::string shortName() const override { return "Microsoft RLE"; }
  std::string description() const override { return "Run-length encoding, 4 and 8 bits"; }
  bool accepts(const BITMAPINFOHEADER& input) const override;
  std::unique_ptr<VideoEncoder> open(const EncoderParams& params, HRESULT& error) override;
};

}  // namespace moravel::codecs
