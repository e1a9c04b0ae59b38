/*
 * Reads a bitmap file's headers into a BitmapHeader and, for variants Qt refuses, builds a new
 * file with a 108-byte header, the same palette and the same pixels. readBitmapHeader comes first;
 * standardBitmap relies on its paletteAt, masks and pixelOffset. 2-bit pixels are widened to 4-bit
 * ones on the way.
 */
#include "engine/picture/bitmap_variants.h"

#include <algorithm>
#include <utility>

#include "engine/base/riff_bytes.h"
#include "engine/picture/byte_fields.h"
#include "engine/picture/picture_loaders.h"

namespace moravel {
namespace {

// Compression 6 is written out as 3 with all four masks, so the alpha mask is kept.
constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6;
// 108 is the size of the header standardBitmap writes.
constexpr std::size_t kFileHeader = 14, kV4Header = 108;

// Entries of the colour table the pixels can use: what the header says, at most what the
// depth can address.
std::size_t paletteEntries(const BitmapHeader& h) {
  if (h.bits > 8) return 0;
  const std::size_t most = std::size_t{1} << h.bits;
  // e.g. 4 bits with colorsUsed 0 give 16 entries; 8 bits with colorsUsed 300 give 256.
  return h.colorsUsed == 0 ? most : std::min<std::size_t>(h.colorsUsed, most);
}

// 2-bit rows widened to 4-bit rows (Qt has no 2-bit reader); every index keeps its value.
std::vector<std::uint8_t> widenTwoBitRows(const std::vector<std::uint8_t>& file, const BitmapHeader& h) {
  const long long rows = h.height < 0 ? -h.height : h.height;
  // Rows are padded to 4 bytes: width 10 takes 4 bytes at 2 bits and 8 at 4 bits.
  const std::size_t inRow = static_cast<std::size_t>((h.width * 2 + 31) / 32 * 4);
  const std::size_t outRow = static_cast<std::size_t>((h.width * 4 + 31) / 32 * 4);
  std::vector<std::uint8_t> pixels(outRow * static_cast<std::size_t>(rows), 0);
  for (long long y = 0; y < rows; ++y) {
    const std::uint8_t* in = file.data() + h.pixelOffset + static_cast<std::size_t>(y) * inRow;
    std::uint8_t* out = pixels.data() + static_cast<std::size_t>(y) * outRow;
    for (long long x = 0; x < h.width; ++x) {
      // The first pixel sits in the top bits: x = 5 is byte 1, shift 4, and it lands in the low
      // nibble of output byte 2.
      const unsigned index = in[x / 4] >> (6 - 2 * (x % 4)) & 3u;
      out[x / 2] |= static_cast<std::uint8_t>(x % 2 ? index : index << 4);
    }
  }
  return pixels;
}

}  // namespace

BitmapHeader readBitmapHeader(const std::vector<std::uint8_t>& b, const std::string& name) {
  // 26 bytes cover every field the 12-byte header case reads, up to the bit count at 24.
  if (b.size() < 26 || b[0] != 'B' || b[1] != 'M') failPicture(name, "the file is not a bitmap");
  BitmapHeader h;
  h.pixelOffset = le32(b, 10);
  h.infoSize = le32(b, 14);
  if (h.infoSize == 12) {  // OS/2 1.x
    h.width = le16(b, 18);
    h.height = le16(b, 20);
    h.bits = le16(b, 24);
  } else if (h.infoSize >= 16 && h.infoSize <= 124 && b.size() >= kFileHeader + h.infoSize) {
    // Windows headers are 40 bytes or more; OS/2 2.x ones 16 to 64 and other than 40, 52
    // and 56, with fields missing from a short one taken as 0.
    h.os2 = h.infoSize < 40 || h.infoSize == 64;
    h.width = static_cast<std::int32_t>(le32(b, 18));
    h.height = static_cast<std::int32_t>(le32(b, 22));
    h.bits = le16(b, 28);
    // Each field is read only when the header reaches it: compression at 30 needs 20 header bytes,
    // colorsUsed at 46 needs 36.
    if (h.infoSize >= 20) h.compression = le32(b, 30);
    if (h.infoSize >= 24) h.imageSize = le32(b, 34);
    if (h.infoSize >= 36) h.colorsUsed = le32(b, 46);
    if (h.os2 && h.height < 0) failPicture(name, "the bitmap header is damaged (negative height)");
  } else {
    failPicture(name, "the bitmap header is damaged (header size " + std::to_string(h.infoSize) + ")");
  }
  // The palette follows the info header, unless a 40-byte header's masks sit there first, which
  // moves it on below.
  h.paletteAt = kFileHeader + h.infoSize;
  if (!h.os2 && h.infoSize >= 52) {
    // 52-byte headers carry three masks, 56 and longer four.
    for (int i = 0; i < (h.infoSize >= 56 ? 4 : 3); ++i) h.masks[i] = le32(b, 54 + 4 * i);
  } else if (!h.os2 && h.infoSize == 40 && (h.compression == kBitFields || h.compression == kAlphaBitFields)) {
    const int count = h.compression == kAlphaBitFields ? 4 : 3;
    if (b.size() < h.paletteAt + 4 * count) failPicture(name, "the file is shorter than its header says (truncated or damaged)");
    for (int i = 0; i < count; ++i) h.masks[i] = le32(b, h.paletteAt + 4 * i);
    h.paletteAt += 4 * count;
  }
  return h;
}

std::optional<std::vector<std::uint8_t>> standardBitmap(const std::vector<std::uint8_t>& file,
                                                        const BitmapHeader& h, const std::string& name) {
  const bool odd = h.os2 || h.infoSize == 52 || h.infoSize == 56 || h.compression == kAlphaBitFields ||
                   h.bits == 2 || (h.bits <= 8 && h.colorsUsed > (1u << h.bits));
  // A 12-byte header is never rewritten here, odd or not.
  if (!odd || h.infoSize == 12) return std::nullopt;
  std::uint32_t compression = h.compression;
  if (h.os2 && compression != kRgb && compression != kRle8 && compression != kRle4) {
    failPicture(name, "the bitmap uses an OS/2 compression that is not supported (" + std::to_string(compression) + ")");
  }
  if (compression == kAlphaBitFields) compression = kBitFields;
  const bool widen = h.bits == 2;
  if (widen && compression != kRgb) failPicture(name, "the bitmap's 2-bit pixels are compressed, which is not supported");
  const unsigned bits = widen ? 4 : h.bits;

  const std::size_t entries = paletteEntries(h);
  if (h.paletteAt + 4 * entries > file.size() || h.pixelOffset > file.size()) {
    failPicture(name, "the file is shorter than its header says (truncated or damaged)");
  }
  const std::vector<std::uint8_t> widened = widen ? widenTwoBitRows(file, h) : std::vector<std::uint8_t>();
  const std::uint8_t* pixels = widen ? widened.data() : file.data() + h.pixelOffset;
  // Everything from pixelOffset to the end of the file is copied as pixels.
  const std::size_t pixelBytes = widen ? widened.size() : file.size() - h.pixelOffset;

  // The palette directly follows the new header: 16 entries put the pixels at 186.
  const std::size_t offset = kFileHeader + kV4Header + 4 * entries;
  avi::ByteBuilder out;
  out.u8('B'), out.u8('M');
  out.u32(static_cast<std::uint32_t>(offset + pixelBytes));
  out.u32(0);
  out.u32(static_cast<std::uint32_t>(offset));
  out.u32(kV4Header);
  out.u32(static_cast<std::uint32_t>(static_cast<std::int32_t>(h.width)));
  // The height keeps its sign, so the row order is kept.
  out.u32(static_cast<std::uint32_t>(static_cast<std::int32_t>(h.height)));
  out.u16(1);
  out.u16(static_cast<std::uint16_t>(bits));
  out.u32(compression);
  // The old size describes 2-bit rows; 0 is allowed for uncompressed pixels.
  out.u32(widen ? 0 : h.imageSize);
  out.zeros(8);  // resolution
  // Written as the number of colours used, so a palette longer than the depth allows is cut to
  // what was copied.
  out.u32(static_cast<std::uint32_t>(entries));
  out.u32(0);  // important colours
  for (const std::uint32_t mask : h.masks) out.u32(compression == kBitFields ? mask : 0);
  out.u32(0x73524742);  // colour space: sRGB
  // 74 bytes are written by now, so 48 zeros complete the 122 bytes of file and info header.
  out.zeros(kFileHeader + kV4Header - out.size());  // end points and gamma
  out.bytes(file.data() + h.paletteAt, 4 * entries);
  out.bytes(pixels, pixelBytes);
  return std::move(out.vec());
}

}  // namespace moravel
