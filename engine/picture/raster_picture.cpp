#include "engine/picture/raster_picture.h"

#include <algorithm>

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include "engine/picture/bitmap_variants.h"
#include "engine/picture/byte_fields.h"
#include "engine/picture/draw_image.h"
#include "engine/picture/picture_loaders.h"

namespace moravel {
namespace {

// Checks what a bitmap's headers promise against the file before any pixel memory is taken:
// a plausible size and depth, and, for uncompressed rows, that the file holds them all.
void checkBitmapHeader(const std::vector<std::uint8_t>& b, const BitmapHeader& h, const std::string& name) {
  const long long width = h.width, height = h.height < 0 ? -h.height : h.height;
  if (width <= 0 || height <= 0) failPicture(name, "the bitmap header gives no picture size");
  if (width * height > kMaxRasterPixels) {
    failPicture(name, "the bitmap is too large (" + std::to_string(width) + " x " +
                          std::to_string(height) + " pixels)");
  }
  const unsigned bits = h.bits;
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
    failPicture(name, "the bitmap has an unsupported depth of " + std::to_string(bits) + " bits");
  }
  const bool packedRows = h.compression == 0 || h.compression == 3 || h.compression == 6;
  if (packedRows) {
    const long long rowBytes = (width * bits + 31) / 32 * 4;
    if (h.pixelOffset > b.size() || static_cast<long long>(b.size() - h.pixelOffset) < rowBytes * height) {
      failPicture(name, "the file is shorter than its header says (truncated or damaged)");
    }
  }
}

std::uint32_t be32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
}

// Icon entries and bitmaps may hold a PNG. The PNG decoder takes a buffer of the size each
// chunk claims, so every chunk must fit in the file and the picture size must be plausible
// before the data reaches it.
void checkEmbeddedPng(const std::vector<std::uint8_t>& b, std::size_t offset, const std::string& name) {
  static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (offset + 8 > b.size() || !std::equal(kSignature, kSignature + 8, b.begin() + static_cast<std::ptrdiff_t>(offset))) {
    return;  // not a PNG
  }
  std::size_t pos = offset + 8;
  while (pos + 12 <= b.size()) {
    const std::uint32_t length = be32(b, pos);
    if (length > b.size() - pos - 12) failPicture(name, "the embedded PNG image is damaged (a chunk runs past the end of the file)");
    const bool header = b[pos + 4] == 'I' && b[pos + 5] == 'H' && b[pos + 6] == 'D' && b[pos + 7] == 'R';
    if (header && length >= 8 &&
        static_cast<std::uint64_t>(be32(b, pos + 8)) * be32(b, pos + 12) >
            static_cast<std::uint64_t>(kMaxRasterPixels)) {
      failPicture(name, "the embedded PNG image is too large");
    }
    if (b[pos + 4] == 'I' && b[pos + 5] == 'E' && b[pos + 6] == 'N' && b[pos + 7] == 'D') return;
    pos += 12 + length;
  }
}

QImage readWithQt(const std::vector<std::uint8_t>& bytes, const char* format, int index,
                  const std::string& name) {
  QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                            static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, format);
  if (index > 0 && !reader.jumpToImage(index)) failPicture(name, "the icon image cannot be found");
  QImage image = reader.read();
  if (image.isNull()) failPicture(name, "the picture data is damaged (" + reader.errorString().toStdString() + ")");
  // Pixels of a paletted file may name entries its palette does not have; Qt would read past
  // the table when converting. Such pixels show black.
  if (image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Mono ||
      image.format() == QImage::Format_MonoLSB) {
    QList<QRgb> table = image.colorTable();
    const qsizetype entries = image.format() == QImage::Format_Indexed8 ? 256 : 2;
    if (table.size() < entries) {
      table.resize(entries, qRgb(0, 0, 0));
      image.setColorTable(table);
    }
  }
  // Drawn from a 32-bit copy only, so that no paletted pixel reaches the painter.
  return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                       : QImage::Format_RGB32);
}

}  // namespace

void RasterPicture::draw(QImage& canvas, const QRect& target) const {
  drawImageInto(canvas, image_, target);
}

std::uint64_t bitmapBytesNeeded(const std::vector<std::uint8_t>& head, std::uint64_t fileSize,
                                const std::string& name) {
  const BitmapHeader h = readBitmapHeader(head, name);
  if (h.os2 || !(h.compression == 0 || h.compression == 3 || h.compression == 6)) return fileSize;
  const long long width = h.width, height = h.height < 0 ? -h.height : h.height;
  if (width <= 0 || height <= 0) failPicture(name, "the bitmap header gives no picture size");
  if (width * height > kMaxRasterPixels) {
    failPicture(name, "the bitmap is too large (" + std::to_string(width) + " x " + std::to_string(height) + " pixels)");
  }
  const std::uint64_t rowBytes = (static_cast<std::uint64_t>(width) * h.bits + 31) / 32 * 4;
  return h.pixelOffset + rowBytes * static_cast<std::uint64_t>(height);
}

std::unique_ptr<Picture> loadBitmapPicture(const std::vector<std::uint8_t>& bytes, const std::string& name) {
  const BitmapHeader header = readBitmapHeader(bytes, name);
  // Compression 4 and 5: the pixels are a whole JPEG or PNG file (as printers take them).
  if (!header.os2 && (header.compression == 4 || header.compression == 5)) {
    if (header.pixelOffset >= bytes.size()) failPicture(name, "the file is shorter than its header says (truncated or damaged)");
    std::size_t size = bytes.size() - header.pixelOffset;
    if (header.imageSize > 0) size = std::min<std::size_t>(size, header.imageSize);
    const auto begin = bytes.begin() + static_cast<std::ptrdiff_t>(header.pixelOffset);
    std::vector<std::uint8_t> embedded(begin, begin + static_cast<std::ptrdiff_t>(size));
    if (header.compression == 4) return loadJpegPicture(std::move(embedded), name);
    checkEmbeddedPng(embedded, 0, name);
    QImage image = readWithQt(embedded, "png", 0, name);
    if (static_cast<long long>(image.width()) * image.height() > kMaxRasterPixels) {
      failPicture(name, "the bitmap is too large");
    }
    return std::make_unique<RasterPicture>(name, std::move(image));
  }
  checkBitmapHeader(bytes, header, name);
  if (const auto standard = standardBitmap(bytes, header, name)) {
    return std::make_unique<RasterPicture>(name, readWithQt(*standard, "bmp", 0, name));
  }
  return std::make_unique<RasterPicture>(name, readWithQt(bytes, "bmp", 0, name));
}

std::unique_ptr<Picture> loadIconPicture(const std::vector<std::uint8_t>& bytes, const std::string& name) {
  // The directory: reserved 0, type 1 (icon) or 2 (cursor), count, then 16-byte entries.
  if (bytes.size() < 6 + 16 || le16(bytes, 0) != 0 || (le16(bytes, 2) != 1 && le16(bytes, 2) != 2)) {
    failPicture(name, "the file is not an icon");
  }
  const unsigned count = le16(bytes, 4);
  if (count == 0 || 6 + 16 * std::size_t{count} > bytes.size()) {
    failPicture(name, "the icon directory is damaged");
  }
  // The largest image of the file, by its directory entry (0 stands for 256), then depth.
  int best = -1;
  long long bestArea = -1;
  unsigned bestBits = 0;
  for (unsigned i = 0; i < count; ++i) {
    const std::size_t e = 6 + 16 * std::size_t{i};
    const long long w = bytes[e] ? bytes[e] : 256, h = bytes[e + 1] ? bytes[e + 1] : 256;
    const unsigned bits = le16(bytes, e + 6);
    const std::uint32_t size = le32(bytes, e + 8), offset = le32(bytes, e + 12);
    if (offset >= bytes.size() || size == 0) continue;  // an entry that points nowhere
    if (w * h > bestArea || (w * h == bestArea && bits > bestBits)) {
      best = static_cast<int>(i), bestArea = w * h, bestBits = bits;
    }
  }
  if (best < 0) failPicture(name, "the icon holds no image");
  checkEmbeddedPng(bytes, le32(bytes, 6 + 16 * static_cast<std::size_t>(best) + 12), name);
  QImage image = readWithQt(bytes, "ico", best, name);
  if (static_cast<long long>(image.width()) * image.height() > kMaxRasterPixels) {
    failPicture(name, "the icon is too large");
  }
  return std::make_unique<RasterPicture>(name, std::move(image));
}

}  // namespace moravel
