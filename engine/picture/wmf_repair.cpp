#include "engine/picture/wmf_repair.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>

#include "engine/base/riff_bytes.h"
#include "engine/picture/byte_fields.h"

namespace moravel {
namespace {

constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr std::size_t kPlaceableSize = 22, kHeaderSize = 18, kRecordHeader = 6;
constexpr std::uint16_t kCreateRegion = 0x06FF, kPatternBrush = 0x0142, kBrushIndirect = 0x02FC, kEof = 0x0000;
constexpr std::uint16_t kDibBitBlt = 0x0940, kDibStretchBlt = 0x0B41, kStretchDib = 0x0F43, kSetDibToDev = 0x0D33;
constexpr std::uint16_t kStylePattern = 3, kStyleDibPatternPt = 6;
constexpr int kMaxPatternSide = 1024;  // a brush pattern is a few pixels; this is plenty
// libwmf holds four bytes a pixel of every bitmap it reads, sized by the bitmap's header.
constexpr std::uint64_t kMaxBitmapPixels = 4096 * 4096;
constexpr std::uint64_t kMaxPixelsInAll = 2 * kMaxBitmapPixels;

using Bytes = std::vector<std::uint8_t>;

// A record of `function` whose parameters are `params` (padded to whole words).
Bytes record(std::uint16_t function, avi::ByteBuilder params) {
  if (params.size() % 2) params.u8(0);
  avi::ByteBuilder r;
  r.u32(static_cast<std::uint32_t>(3 + params.size() / 2));
  r.u16(function);
  r.bytes(params.data(), params.size());
  return std::move(r.vec());
}

// Whether libwmf can read the region: the scan count in word 5, the scans from word 11, each
// a count of x coordinates (even), top, bottom, the coordinates and the count again.
bool regionReadable(const Bytes& b, std::size_t params, std::size_t words) {
  const auto word = [&](std::size_t i) { return le16(b, params + 2 * i); };
  if (words < 6) return false;
  std::size_t at = 11;
  for (unsigned scan = 0, scans = word(5); scan < scans; ++scan) {
    if (at >= words) return false;
    const std::size_t count = word(at);
    if (count % 2 != 0 || at + count + 3 >= words || word(at + count + 3) != count) return false;
    at += count + 4;
  }
  return true;
}

// An empty region: no scans, an empty bounding box.
Bytes emptyRegion() {
  avi::ByteBuilder p;
  for (const std::uint16_t w : {0, 6, 0, 0, 22, 0, 0, 0, 0, 0, 0}) p.u16(w);
  return record(kCreateRegion, std::move(p));
}

// The device-dependent bitmap of a BS_PATTERN brush (type, width, height, bytes a row,
// planes, bits a pixel, rows top-down) as a DIB pattern brush, or nothing when it is not a
// bitmap that can be shown that way.
std::optional<Bytes> dibPatternBrush(const Bytes& b, std::size_t params, std::size_t words) {
  const std::size_t bytes = 2 * words;
  if (bytes < 4 + 10) return std::nullopt;
  const std::size_t bitmap = params + 4;
  const int width = le16(b, bitmap + 2), height = le16(b, bitmap + 4);
  const std::size_t rowBytes = le16(b, bitmap + 6);
  const unsigned planes = b[bitmap + 8], bitsPixel = b[bitmap + 9];
  if (width <= 0 || height <= 0 || width > kMaxPatternSide || height > kMaxPatternSide || planes != 1) return std::nullopt;
  if (bitsPixel != 1 && bitsPixel != 16 && bitsPixel != 24 && bitsPixel != 32) return std::nullopt;
  const std::size_t stride = (static_cast<std::size_t>(width) * bitsPixel + 31) / 32 * 4;
  if (rowBytes * static_cast<std::size_t>(height) > bytes - 14) return std::nullopt;
  avi::ByteBuilder p;
  p.u16(kStyleDibPatternPt);
  p.u16(0);  // DIB_RGB_COLORS
  p.u32(40);
  p.u32(static_cast<std::uint32_t>(width));
  p.u32(static_cast<std::uint32_t>(height));
  p.u16(1);
  p.u16(static_cast<std::uint16_t>(bitsPixel));
  p.u32(0);  // uncompressed
  p.u32(static_cast<std::uint32_t>(stride * static_cast<std::size_t>(height)));
  p.zeros(16);
  if (bitsPixel == 1) p.u32(0x000000), p.u32(0xFFFFFF);  // 0 black, 1 white, as a monochrome DDB
  for (int y = height - 1; y >= 0; --y) {  // the DIB's rows bottom-up
    const std::size_t copied = std::min(rowBytes, stride);
    p.bytes(b.data() + bitmap + 10 + static_cast<std::size_t>(y) * rowBytes, copied);
    p.zeros(stride - copied);
  }
  return record(kPatternBrush, std::move(p));
}

// Where the DIB of a record starts among its parameters, for the records that carry one.
// A blit record as long as its function's high byte plus three words carries no bitmap.
std::optional<std::size_t> dibOffset(std::uint16_t function, std::uint32_t words) {
  switch (function) {
    case kDibBitBlt: return words == 12 ? std::nullopt : std::optional<std::size_t>(16);
    case kDibStretchBlt: return words == 14 ? std::nullopt : std::optional<std::size_t>(20);
    case kStretchDib: return 22;
    case kSetDibToDev: return 18;
    case kPatternBrush: return 4;  // style and colour use, for every style but BS_PATTERN
    default: return std::nullopt;
  }
}

// The pixel count of the DIB at `at`, which has `bytes` bytes of its record, or nothing when
// libwmf must not see it: a header it cannot read, no pixels, more than maxPixels of them, a
// colour table or uncompressed pixels running past the record. libwmf sizes its own copy by
// the header alone.
std::optional<std::uint64_t> dibPixels(const Bytes& b, std::size_t at, std::size_t bytes, std::uint64_t maxPixels) {
  if (bytes < 4) return std::nullopt;
  const std::uint32_t headerSize = le32(b, at);
  std::int64_t width = 0, height = 0;
  unsigned bits = 0;
  std::uint32_t compression = 0;
  std::uint64_t table = 0;  // colour table bytes the header claims outright
  if (headerSize == 12 && bytes >= 12) {  // BITMAPCOREHEADER
    width = le16(b, at + 4), height = le16(b, at + 6), bits = le16(b, at + 10);
  } else if (headerSize >= 40 && headerSize <= bytes) {  // BITMAPINFOHEADER and its successors
    width = static_cast<std::int32_t>(le32(b, at + 4));
    height = static_cast<std::int32_t>(le32(b, at + 8));
    if (height < 0) height = -height;  // rows top-down
    bits = le16(b, at + 14);
    compression = le32(b, at + 16);
    table = std::uint64_t{le32(b, at + 32)} * 4;
    if (headerSize == 40 && compression == 3) table += 12;  // the three colour masks
  } else {
    return std::nullopt;
  }
  if (width <= 0 || height <= 0) return std::nullopt;
  const auto pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  if (pixels > maxPixels || headerSize + table > bytes) return std::nullopt;
  if (compression == 0 || compression == 3) {  // BI_RGB, BI_BITFIELDS: rows padded to 32 bits
    const std::uint64_t stride = (static_cast<std::uint64_t>(width) * bits + 31) / 32 * 4;
    if (stride * static_cast<std::uint64_t>(height) > bytes - headerSize - table) return std::nullopt;
  }
  return pixels;
}

Bytes greyBrush() {
  avi::ByteBuilder p;
  p.u16(0);  // BS_SOLID
  p.u32(0x808080);
  p.u16(0);
  return record(kBrushIndirect, std::move(p));
}

}  // namespace

int repairForLibwmf(Bytes& wmf) {
  // The header's longest record, for which libwmf sizes its record buffer.
  constexpr std::size_t kLongestAt = 12;
  std::size_t header = 0;
  if (wmf.size() >= 4 && le32(wmf, 0) == kPlaceableKey) header = kPlaceableSize;
  if (wmf.size() < header + kHeaderSize) return 0;
  Bytes out(wmf.begin(), wmf.begin() + static_cast<std::ptrdiff_t>(header + kHeaderSize));
  std::size_t pos = header + kHeaderSize;
  std::uint32_t longest = 3;
  int rewritten = 0;
  std::uint64_t pixelsLeft = kMaxPixelsInAll;
  // Whether the whole record at `at` in `b` may go to libwmf as far as its bitmap goes: it
  // carries none, or one that passes dibPixels within what is left of all bitmaps' pixels.
  const auto takeBitmap = [&pixelsLeft](const Bytes& b, std::size_t at) {
    const std::uint32_t words = le32(b, at);
    const std::uint16_t function = le16(b, at + 4);
    const auto dib = dibOffset(function, words);
    if (!dib) return true;
    const std::size_t bytes = 2 * static_cast<std::size_t>(words - 3);
    const std::uint64_t cap = function == kPatternBrush ? std::uint64_t{kMaxPatternSide} * kMaxPatternSide
                                                        : kMaxBitmapPixels;
    const auto pixels =
        bytes < *dib ? std::nullopt : dibPixels(b, at + kRecordHeader + *dib, bytes - *dib, std::min(cap, pixelsLeft));
    if (pixels) pixelsLeft -= *pixels;
    return pixels.has_value();
  };
  bool ended = false;
  while (!ended) {
    std::optional<Bytes> replacement;
    std::uint32_t words = 0;
    std::uint16_t function = kEof;
    if (pos + kRecordHeader <= wmf.size()) {
      words = le32(wmf, pos);
      function = le16(wmf, pos + 4);
    }
    const std::size_t params = pos + kRecordHeader;
    if (pos + kRecordHeader > wmf.size() || words < 3 || words > (wmf.size() - pos) / 2) {
      // The records end early or one claims more than the file holds (libwmf would ask for
      // that much memory): the picture ends here, as far as it goes.
      replacement = record(kEof, avi::ByteBuilder());
      ended = true;
    } else if (function == kCreateRegion && !regionReadable(wmf, params, words - 3)) {
      replacement = emptyRegion();
    } else if (function == kPatternBrush && words >= 4 && le16(wmf, params) == kStylePattern) {
      replacement = dibPatternBrush(wmf, params, words - 3);
      if (!replacement || !takeBitmap(*replacement, 0)) replacement = greyBrush();
    } else if (!takeBitmap(wmf, pos)) {
      // A bitmap libwmf must not read: a drawing loses it, a pattern brush becomes grey.
      replacement = function == kPatternBrush ? greyBrush() : Bytes();
    }
    if (replacement) {
      out.insert(out.end(), replacement->begin(), replacement->end());
      longest = std::max(longest, static_cast<std::uint32_t>(replacement->size() / 2));
      ++rewritten;
    } else {
      const auto begin = wmf.begin() + static_cast<std::ptrdiff_t>(pos);
      out.insert(out.end(), begin, begin + 2 * static_cast<std::ptrdiff_t>(words));
      longest = std::max(longest, words);
      pos += 2 * static_cast<std::size_t>(words);
      ended = function == kEof;
    }
    if (replacement && !ended) pos += 2 * static_cast<std::size_t>(words);
  }
  // A header overstating the longest record alone: libwmf would size its record buffer by it.
  if (rewritten == 0 && le32(wmf, header + kLongestAt) > longest) rewritten = 1;
  if (rewritten == 0) return 0;
  avi::setU32(out.data() + header + 6, static_cast<std::uint32_t>((out.size() - header) / 2));  // size in words
  avi::setU32(out.data() + header + kLongestAt, longest);
  wmf = std::move(out);
  return rewritten;
}

}  // namespace moravel
