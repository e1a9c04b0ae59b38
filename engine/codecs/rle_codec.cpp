/*
 * Run-length codes 4- and 8-bit paletted frames and wraps that coder as a VideoEncoder. encodeRle
 * passes each stride-padded row to encodeRow, which writes encoded runs for repeats and
 * absolute-mode literals for the rest, then ends each row with an escape. RleEncoder keeps the
 * previous frame's bytes and a count since the last key frame. A repeated picture becomes a
 * two-byte end-of-bitmap frame, and every other frame is coded whole as a key frame.
 * RleCompressor::open builds the encoder only for formats that accepts allows.
 */
#include "engine/codecs/rle_codec.h"

#include <algorithm>
#include <cstring>

#include "engine/frame/dib_frame.h"

namespace moravel::codecs {

namespace {

constexpr int kMaxSide = 16384;
// A run length or literal count must fit in one byte.
constexpr int kMaxCount = 255;

// Reads colour index x of a 4- or 8-bit row.
struct Row {
  const std::uint8_t* p;
  int bitCount;
  std::uint8_t at(int x) const {
    if (bitCount == 8) return p[x];
    // 4-bit rows pack two indices per byte with the high nibble first: x = 3 reads the low nibble
    // of byte 1.
    return (x & 1) ? (p[x >> 1] & 0x0F) : (p[x >> 1] >> 4);
  }
};

void encodeRow(const Row& row, int width, std::vector<std::uint8_t>& out) {
  int i = 0;
  while (i < width) {
    const std::uint8_t v = row.at(i);
    int run = 1;
    while (i + run < width && run < kMaxCount && row.at(i + run) == v) ++run;
    // Two equal pixels already cost less as a run (2 bytes) than as two runs of one (4 bytes). In
    // 4-bit rows the index fills both nibbles, so the run draws one colour.
    if (run >= 2) {
      out.push_back(static_cast<std::uint8_t>(run));
      out.push_back(row.bitCount == 8 ? v : static_cast<std::uint8_t>((v << 4) | v));
      i += run;
      continue;
    }
    // Literal pixels up to where a run of three or more begins.
    int j = i;
    // The literal stops at 255 pixels or just before three equal pixels. For the row 1 2 3 3 3, j
    // stops at 2, so n = 2 and two runs of one are written; the next pass codes 3 3 3 as a run.
    while (j < width && j - i < kMaxCount) {
      if (j + 2 < width && row.at(j) == row.at(j + 1) && row.at(j) == row.at(j + 2)) break;
      ++j;
    }
    const int n = j - i;
    if (n < 3) {
      // "00 01" and "00 02" are escapes, so one or two pixels go as runs of one.
      for (int k = i; k < j; ++k) {
        const std::uint8_t p = row.at(k);
        out.push_back(1);
        out.push_back(row.bitCount == 8 ? p : static_cast<std::uint8_t>(p << 4));
      }
    } else {
      out.push_back(0);
      out.push_back(static_cast<std::uint8_t>(n));
      std::size_t bytes = 0;
      if (row.bitCount == 8) {
        for (int k = i; k < j; ++k) out.push_back(row.at(k));
        bytes = static_cast<std::size_t>(n);
      } else {
        for (int k = i; k < j; k += 2) {
          const std::uint8_t hi = row.at(k);
          // With an odd count, the last byte's low nibble is 0.
          const std::uint8_t lo = k + 1 < j ? row.at(k + 1) : 0;
          out.push_back(static_cast<std::uint8_t>((hi << 4) | lo));
        }
        // Packed bytes are (n + 1) / 2: five 4-bit pixels take 3 bytes, which is odd and gets one
        // pad byte.
        bytes = static_cast<std::size_t>((n + 1) / 2);
      }
      if (bytes & 1) out.push_back(0);  // literal data ends on a 16-bit boundary
    }
    i = j;
  }
}

class RleEncoder final : public VideoEncoder {
 public:
  explicit RleEncoder(const EncoderParams& p) : in_(p.input), keyEvery_(p.keyFrameEvery) {
    const int bitCount = in_.biBitCount;
    std::vector<RGBQUAD> palette = p.palette;
    // The palette is padded or cut to 2^bitCount entries, which is 16 or 256, and biClrUsed
    // reports that count.
    palette.resize(std::size_t{1} << bitCount);
    BITMAPINFOHEADER out{};
    out.biWidth = in_.biWidth;
    out.biHeight = in_.biHeight;
    out.biPlanes = 1;
    out.biBitCount = static_cast<std::uint16_t>(bitCount);
    out.biCompression = bitCount == 8 ? BI_RLE8 : BI_RLE4;
    // biSizeImage holds the uncompressed size of a frame.
    out.biSizeImage = static_cast<std::uint32_t>(frameBytes());
    out.biClrUsed = static_cast<std::uint32_t>(palette.size());
    format_.resize(sizeof out + palette.size() * sizeof(RGBQUAD));
    std::memcpy(format_.data(), &out, sizeof out);
    std::memcpy(format_.data() + sizeof out, palette.data(), palette.size() * sizeof(RGBQUAD));
  }

  std::vector<std::uint8_t> outputFormat() const override { return format_; }

  HRESULT encode(const std::uint8_t* frame, std::size_t size, bool forceKeyFrame,
                 std::vector<std::uint8_t>& out, bool& keyFrame) override {
    const std::size_t bytes = frameBytes();
    if (!frame || size < bytes) return avi::AVIERR_BADSIZE;
    // A picture that repeats the previous one becomes a frame that changes nothing, unless a
    // key frame is due.
    const bool repeat = !previous_.empty() && std::memcmp(previous_.data(), frame, bytes) == 0;
    // A key frame is due when forced, on the first frame, or at the keyEvery_-th frame since the
    // last key. With keyEvery_ 12 and sinceKey_ 11 it is due; keyEvery_ 0 never makes one due.
    const bool keyDue = forceKeyFrame || previous_.empty() || (keyEvery_ > 0 && sinceKey_ + 1 >= keyEvery_);
    if (repeat && !keyDue) {
      // The end-of-bitmap escape alone leaves the previous picture in place. That makes it a delta
      // frame, and previous_ stays as it was.
      out = {0x00, 0x01};
      keyFrame = false;
      ++sinceKey_;
      return avi::AVIERR_OK;
    }
    out = encodeRle(frame, in_.biWidth, in_.biHeight, in_.biBitCount);
    // A coded frame stands alone, so it is a key frame and the count restarts.
    keyFrame = true;
    sinceKey_ = 0;
    previous_.assign(frame, frame + bytes);
    return avi::AVIERR_OK;
  }

 private:
  std::size_t frameBytes() const {
    return DibFrame::strideFor(in_.biWidth, in_.biBitCount) * static_cast<std::size_t>(in_.biHeight);
  }

  BITMAPINFOHEADER in_;
  std::uint32_t keyEvery_;
  std::uint32_t sinceKey_ = 0;
  std::vector<std::uint8_t> previous_;
  std::vector<std::uint8_t> format_;
};

}  // namespace

std::vector<std::uint8_t> encodeRle(const std::uint8_t* bits, int width, int height, int bitCount) {
  const std::size_t stride = DibFrame::strideFor(width, bitCount);
  std::vector<std::uint8_t> out;
  // Half the raw size is only an initial capacity; the vector grows past it when needed.
  out.reserve(stride * static_cast<std::size_t>(height) / 2);
  for (int y = 0; y < height; ++y) {
    encodeRow(Row{bits + stride * static_cast<std::size_t>(y), bitCount}, width, out);
    out.push_back(0);
    out.push_back(y + 1 < height ? 0 : 1);
  }
  if (out.size() == stride * static_cast<std::size_t>(height)) {
    // A skip by (0, 0) at the start moves nothing and draws nothing.
    const std::uint8_t skip[] = {0, 2, 0, 0};
    out.insert(out.begin(), std::begin(skip), std::end(skip));
  }
  return out;
}

FOURCC RleCompressor::code() const { return avi::makeFourCC('M', 'R', 'L', 'E'); }

bool RleCompressor::accepts(const BITMAPINFOHEADER& in) const {
  // Only uncompressed, single-plane frames of 4 or 8 bits pass, with positive (bottom-up) width
  // and height of at most 16384.
  return in.biSize >= sizeof(BITMAPINFOHEADER) && in.biPlanes == 1 && in.biCompression == 0 &&
         (in.biBitCount == 4 || in.biBitCount == 8) && in.biWidth > 0 && in.biHeight > 0 &&
         in.biWidth <= kMaxSide && in.biHeight <= kMaxSide;
}

std::unique_ptr<VideoEncoder> RleCompressor::open(const EncoderParams& params, HRESULT& error) {
  // A format that fails accepts yields AVIERR_BADFORMAT and no encoder.
  if (!accepts(params.input)) {
    error = avi::AVIERR_BADFORMAT;
    return nullptr;
  }
  error = avi::AVIERR_OK;
  return std::make_unique<RleEncoder>(params);
}

}  // namespace moravel::codecs
