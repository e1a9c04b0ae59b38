#include "engine/picture/jpeg_decoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include <jpeglib.h>

#include "engine/picture/area_reducer.h"
#include "engine/picture/exif_orientation.h"

namespace moravel {
namespace {

// Whole-picture buffers libjpeg needs (progressive and multi-scan pictures) may not exceed
// this; a larger one fails instead of taking the memory.
constexpr long kMaxDecoderMemory = 256L << 20;
// A real picture has a few dozen scans at most; thousands mean a hostile file.
constexpr int kMaxScans = 1000;

struct ErrorManager {
  jpeg_error_mgr pub{};
  std::jmp_buf jump{};
  char message[JMSG_LENGTH_MAX] = {};
};

// libjpeg calls error_exit on a fatal error; we leave through longjmp to the guarded call.
void leaveOnError(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

// Warnings (corrupt or missing data) are not printed: the picture decodes as far as it goes.
void ignoreMessage(j_common_ptr, int) {}

void limitScans(j_common_ptr cinfo) {
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->input_scan_number > kMaxScans) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::snprintf(err->message, sizeof err->message, "more than %d scans", kMaxScans);
    std::longjmp(err->jump, 1);
  }
}

// One decompressor with its error and progress managers; destroyed with the object.
struct Session {
  jpeg_decompress_struct cinfo{};
  ErrorManager err;
  jpeg_progress_mgr progress{};
  bool created = false;
  Session() = default;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session() {
    if (created) jpeg_destroy_decompress(&cinfo);
  }
  [[noreturn]] void fail() const { throw JpegError(err.message); }
};

// ---- Guarded steps. Each sets the jump target and holds only trivial locals, so leaving
// ---- through longjmp skips no destructor. They return false after a libjpeg error.

bool guardedOpen(Session& s, const std::uint8_t* data, std::size_t size) {
  s.cinfo.err = jpeg_std_error(&s.err.pub);
  s.err.pub.error_exit = leaveOnError;
  s.err.pub.emit_message = ignoreMessage;
  if (setjmp(s.err.jump)) return false;
  jpeg_create_decompress(&s.cinfo);
  s.created = true;
  s.cinfo.mem->max_memory_to_use = kMaxDecoderMemory;
  s.progress.progress_monitor = limitScans;
  s.cinfo.progress = &s.progress;
  jpeg_mem_src(&s.cinfo, data, static_cast<unsigned long>(size));
  jpeg_save_markers(&s.cinfo, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(&s.cinfo, TRUE);
  return true;
}

bool guardedDimensions(Session& s, unsigned scaleNum, bool cmyk) {
  if (setjmp(s.err.jump)) return false;
  s.cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
  s.cinfo.scale_num = scaleNum;
  s.cinfo.scale_denom = 8;
  // Merged upsampling is faster; the reduced picture is scaled again anyway.
  s.cinfo.do_fancy_upsampling = scaleNum < 8 ? FALSE : TRUE;
  jpeg_calc_output_dimensions(&s.cinfo);
  return true;
}

bool guardedStart(Session& s, JDIMENSION* cropX, JDIMENSION* cropWidth, JDIMENSION skipRows) {
  if (setjmp(s.err.jump)) return false;
  jpeg_start_decompress(&s.cinfo);
  if (cropWidth && *cropWidth < s.cinfo.output_width) jpeg_crop_scanline(&s.cinfo, cropX, cropWidth);
  if (skipRows > 0) jpeg_skip_scanlines(&s.cinfo, skipRows);
  return true;
}

// Where decoded rows go: straight into the image, or through a row buffer when the colours
// need converting (CMYK) or the picture is being reduced.
struct RowPlan {
  std::uint8_t* imageBits;
  std::size_t imageStride;
  int imageWidth;
  int imagePixelBytes;      // 4 (B, G, R, 255) or 3 (B, G, R)
  std::uint8_t* rowBuffer;  // output_width * 4 bytes, or null to decode into the image
  AreaReducer* reducer;     // when reducing
  bool cmyk, invertedCmyk;
};

void cmykToBgra(std::uint8_t* px, JDIMENSION width, bool inverted) {
  for (JDIMENSION x = 0; x < width; ++x, px += 4) {
    unsigned c = px[0], m = px[1], y = px[2], k = px[3];
    if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
    px[0] = static_cast<std::uint8_t>(y * k / 255);
    px[1] = static_cast<std::uint8_t>(m * k / 255);
    px[2] = static_cast<std::uint8_t>(c * k / 255);
    px[3] = 255;
  }
}

bool guardedReadRows(Session& s, const RowPlan& p, int rows) {
  if (setjmp(s.err.jump)) return false;
  for (int y = 0; y < rows; ++y) {
    JSAMPROW row = p.rowBuffer ? p.rowBuffer : p.imageBits + y * p.imageStride;
    jpeg_read_scanlines(&s.cinfo, &row, 1);
    if (p.cmyk) cmykToBgra(row, s.cinfo.output_width, p.invertedCmyk);
    if (p.reducer) {
      p.reducer->addRow(row, p.imageBits, p.imageStride);
    } else if (p.rowBuffer) {
      std::uint8_t* out = p.imageBits + y * p.imageStride;
      if (p.imagePixelBytes == 4) {
        std::memcpy(out, row, p.imageWidth * 4u);
      } else {
        for (int x = 0; x < p.imageWidth; ++x) std::memcpy(out + 3 * x, row + 4 * x, 3);
      }
    }
  }
  return true;
}

int orientationOf(const jpeg_decompress_struct& cinfo) {
  for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next) {
    if (m->marker == JPEG_APP0 + 1) {
      const int o = exifOrientation(m->data, m->data_length);
      if (o != 1) return o;
    }
  }
  return 1;
}

bool isCmyk(const jpeg_decompress_struct& cinfo) {
  return cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
}

}  // namespace

JpegHeader readJpegHeader(const std::uint8_t* data, std::size_t size) {
  Session s;
  if (!guardedOpen(s, data, size)) s.fail();
  JpegHeader h;
  h.stored = QSize(static_cast<int>(s.cinfo.image_width), static_cast<int>(s.cinfo.image_height));
  h.orientation = orientationOf(s.cinfo);
  // Refuse colour layouts we cannot show before any drawing is attempted.
  if (!guardedDimensions(s, 8, isCmyk(s.cinfo))) s.fail();
  return h;
}

JpegDecoded decodeJpeg(const std::uint8_t* data, std::size_t size, QSize cover,
                       const QRect& region, const JpegCanvas& into) {
  Session s;
  if (!guardedOpen(s, data, size)) s.fail();
  const QSize full(static_cast<int>(s.cinfo.image_width), static_cast<int>(s.cinfo.image_height));
  const bool cmyk = isCmyk(s.cinfo);

  unsigned scale = 8;
  if (region.isNull()) {
    for (unsigned m = 1; m < 8; ++m) {
      const long long w = (static_cast<long long>(full.width()) * m + 7) / 8;
      const long long h = (static_cast<long long>(full.height()) * m + 7) / 8;
      if (w >= cover.width() && h >= cover.height()) {
        scale = m;
        break;
      }
    }
  }
  if (!guardedDimensions(s, scale, cmyk)) s.fail();

  JDIMENSION cropX = 0, cropWidth = s.cinfo.output_width;
  JDIMENSION skip = 0;
  int rows = static_cast<int>(s.cinfo.output_height);
  QRect area(QPoint(0, 0), full);
  if (!region.isNull()) {
    const QRect r = region & area;
    if (r.isEmpty()) return {QImage(), QRect(), false};
    cropX = static_cast<JDIMENSION>(r.x());
    cropWidth = static_cast<JDIMENSION>(r.width());
    skip = static_cast<JDIMENSION>(r.y());
    rows = r.height();
  }
  if (!guardedStart(s, region.isNull() ? nullptr : &cropX, region.isNull() ? nullptr : &cropWidth, skip)) {
    s.fail();
  }
  const int outWidth = static_cast<int>(s.cinfo.output_width);
  if (!region.isNull()) area = QRect(static_cast<int>(cropX), static_cast<int>(skip), outWidth, rows);

  // Shrink to `cover` while the rows arrive wherever the DCT scale left more pixels.
  int imageWidth = outWidth, imageHeight = rows;
  if (region.isNull() && cover.width() > 0 && cover.height() > 0) {
    imageWidth = std::min(outWidth, cover.width());
    imageHeight = std::min(rows, cover.height());
  }
  const bool reducing = imageWidth != outWidth || imageHeight != rows;

  // Straight into the caller's canvas when the result lands there whole and unscaled.
  QImage image;
  std::uint8_t* bits = nullptr;
  std::size_t stride = 0;
  int pixelBytes = 4;
  const QRect placed(into.at, QSize(imageWidth, imageHeight));
  const bool direct = into.canvas && placed.size() == cover && into.canvas->rect().contains(placed) &&
                      (into.canvas->format() == QImage::Format_RGB32 ||
                       into.canvas->format() == QImage::Format_BGR888);
  if (direct) {
    pixelBytes = into.canvas->format() == QImage::Format_BGR888 ? 3 : 4;
    stride = static_cast<std::size_t>(into.canvas->bytesPerLine());
    bits = into.canvas->bits() + placed.y() * stride + static_cast<std::size_t>(placed.x()) * pixelBytes;
  } else {
    image = QImage(imageWidth, imageHeight, QImage::Format_RGB32);
    if (image.isNull()) throw JpegError("not enough memory for the decoded picture");
    bits = image.bits();
    stride = static_cast<std::size_t>(image.bytesPerLine());
  }

  std::optional<AreaReducer> reducer;
  if (reducing) reducer.emplace(outWidth, rows, imageWidth, imageHeight, pixelBytes);
  // libjpeg-turbo writes rows that start on a 16-byte boundary with non-temporal stores,
  // which bypass the cache; the reducer reads each row straight back, so the row starts 4
  // bytes past such a boundary and stays in the cache.
  constexpr std::size_t kRowOffset = 4;
  std::vector<std::uint8_t> rowBuffer;
  if (cmyk || reducing || pixelBytes != 4) rowBuffer.resize(static_cast<std::size_t>(outWidth) * 4 + 16 + kRowOffset);
  std::uint8_t* row = nullptr;
  if (!rowBuffer.empty()) {
    const auto address = reinterpret_cast<std::uintptr_t>(rowBuffer.data());
    row = rowBuffer.data() + ((16 - address % 16) % 16) + kRowOffset;
  }
  const RowPlan plan{bits,
                     stride,
                     imageWidth,
                     pixelBytes,
                     row,
                     reducer ? &*reducer : nullptr,
                     cmyk,
                     s.cinfo.saw_Adobe_marker != 0};
  if (!guardedReadRows(s, plan, rows)) s.fail();
  return {std::move(image), area, direct};
}

}  // namespace moravel
