#include "engine/picture/picture_sniffing.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace moravel {
namespace {

bool startsWith(const std::uint8_t* data, std::size_t size, std::size_t at, const char* text) {
  const std::size_t n = std::strlen(text);
  return size >= at + n && std::memcmp(data + at, text, n) == 0;
}

std::uint32_t be32(const std::uint8_t* b) {
  return static_cast<std::uint32_t>(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3];
}

// An ISO media file ("ftyp" box first) whose brands name a still-image HEIF or AVIF.
PictureKind isoImageKind(const std::uint8_t* data, std::size_t size) {
  if (!startsWith(data, size, 4, "ftyp")) return PictureKind::Unknown;
  const std::size_t boxSize = std::min<std::size_t>(be32(data), size);
  bool heif = false;
  // Major brand at 8, minor version at 12, compatible brands from 16.
  for (std::size_t at = 8; at + 4 <= boxSize; at += at == 8 ? 8 : 4) {
    const char* brand = reinterpret_cast<const char*>(data + at);
    if (std::memcmp(brand, "avif", 4) == 0 || std::memcmp(brand, "avis", 4) == 0) return PictureKind::Avif;
    for (const char* b : {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1"}) {
      if (std::memcmp(brand, b, 4) == 0) heif = true;
    }
  }
  return heif ? PictureKind::Heif : PictureKind::Unknown;
}

}  // namespace

PictureKind sniffPictureKind(const std::uint8_t* data, std::size_t size) {
  if (startsWith(data, size, 0, "\xFF\xD8\xFF")) return PictureKind::Jpeg;
  if (startsWith(data, size, 0, "\x89PNG\r\n\x1A\n")) return PictureKind::Png;
  if (startsWith(data, size, 0, "GIF87a") || startsWith(data, size, 0, "GIF89a")) return PictureKind::Gif;
  if (startsWith(data, size, 0, "RIFF") && startsWith(data, size, 8, "WEBP")) return PictureKind::WebP;
  // TIFF and BigTIFF: byte order, then 42 or 43 in that order.
  if (size >= 4 && ((data[0] == 'I' && data[1] == 'I' && (data[2] == 42 || data[2] == 43) && data[3] == 0) ||
                    (data[0] == 'M' && data[1] == 'M' && data[2] == 0 && (data[3] == 42 || data[3] == 43)))) {
    return PictureKind::Tiff;
  }
  if (startsWith(data, size, 0, "BM")) return PictureKind::Bitmap;
  if (startsWith(data, size, 40, " EMF") && size >= 4 && data[0] == 1 && data[1] == 0 && data[2] == 0 && data[3] == 0) {
    return PictureKind::Emf;
  }
  if (startsWith(data, size, 0, "\xD7\xCD\xC6\x9A")) return PictureKind::Wmf;  // placeable header
  return isoImageKind(data, size);
}

PictureKind pictureKindOfExtension(const std::string& extension) {
  static const std::pair<const char*, PictureKind> kTable[] = {
      {".jpg", PictureKind::Jpeg},  {".jpeg", PictureKind::Jpeg}, {".bmp", PictureKind::Bitmap},
      {".ico", PictureKind::Icon},  {".emf", PictureKind::Emf},   {".wmf", PictureKind::Wmf},
      {".png", PictureKind::Png},   {".webp", PictureKind::WebP}, {".tif", PictureKind::Tiff},
      {".tiff", PictureKind::Tiff}, {".gif", PictureKind::Gif},   {".heic", PictureKind::Heif},
      {".heif", PictureKind::Heif}, {".hif", PictureKind::Heif},  {".avif", PictureKind::Avif},
  };
  for (const auto& [ext, kind] : kTable) {
    if (extension == ext) return kind;
  }
  return PictureKind::Unknown;
}

const std::vector<std::string>& pictureExtensions() {
  static const std::vector<std::string> kExtensions = {
      ".jpg", ".jpeg", ".png", ".heic", ".heif", ".hif", ".avif", ".webp",
      ".gif", ".tif",  ".tiff", ".bmp", ".ico",  ".emf", ".wmf"};
  return kExtensions;
}

const char* pictureKindName(PictureKind kind) {
  switch (kind) {
    case PictureKind::Jpeg: return "JPEG";
    case PictureKind::Bitmap: return "bitmap";
    case PictureKind::Icon: return "icon";
    case PictureKind::Emf: return "enhanced metafile";
    case PictureKind::Wmf: return "metafile";
    case PictureKind::Png: return "PNG";
    case PictureKind::WebP: return "WebP";
    case PictureKind::Tiff: return "TIFF";
    case PictureKind::Gif: return "GIF";
    case PictureKind::Heif: return "HEIF";
    case PictureKind::Avif: return "AVIF";
    case PictureKind::Unknown: break;
  }
  return "unknown";
}

}  // namespace moravel
