/*
 * Recognizes a picture format by fixed signatures at known offsets, tried in a fixed order; the
 * first match gives its name. ISO media files come last and are judged by the brands in their
 * leading "ftyp" box. Every test checks the length before it reads a byte.
 */
#include "engine/picture/picture_sniffing.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace moravel {
namespace {

// The text ends at its first NUL byte, which is why signatures holding zero bytes (TIFF, the EMF
// record type) are tested byte by byte instead.
bool startsWith(const std::uint8_t* data, std::size_t size, std::size_t at, const char* text) {
  const std::size_t n = std::strlen(text);
  return size >= at + n && std::memcmp(data + at, text, n) == 0;
}

// Big-endian; the caller must make sure four bytes are there.
std::uint32_t be32(const std::uint8_t* b) {
  return static_cast<std::uint32_t>(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3];
}

// An ISO media file ("ftyp" box first) whose brands name a still-image HEIF or AVIF.
const char* isoImageKind(const std::uint8_t* data, std::size_t size) {
  if (!startsWith(data, size, 4, "ftyp")) return nullptr;
  // Clamped to the bytes at hand, so no brand is read past the data; a declared size under 12
  // yields no brands.
  const std::size_t boxSize = std::min<std::size_t>(be32(data), size);
  bool heif = false;
  // Major brand at 8, minor version at 12, compatible brands from 16.
  for (std::size_t at = 8; at + 4 <= boxSize; at += at == 8 ? 8 : 4) {
    // The step is 8 after the major brand, skipping the minor version, so at goes 8, 16, 20, ...
    const char* brand = reinterpret_cast<const char*>(data + at);
    // AVIF is returned as soon as it is seen, even after a HEIF brand; HEIF is decided only once
    // every brand has been read.
    if (std::memcmp(brand, "avif", 4) == 0 || std::memcmp(brand, "avis", 4) == 0) return "AVIF";
    for (const char* b : {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1"}) {
      if (std::memcmp(brand, b, 4) == 0) heif = true;
    }
  }
  return heif ? "HEIF" : nullptr;
}

}  // namespace

const char* sniffPictureKindName(const std::uint8_t* data, std::size_t size) {
  if (startsWith(data, size, 0, "\xFF\xD8\xFF")) return "JPEG";
  if (startsWith(data, size, 0, "\x89PNG\r\n\x1A\n")) return "PNG";
  if (startsWith(data, size, 0, "GIF87a") || startsWith(data, size, 0, "GIF89a")) return "GIF";
  if (startsWith(data, size, 0, "RIFF") && startsWith(data, size, 8, "WEBP")) return "WebP";
  // TIFF and BigTIFF: byte order, then 42 or 43 in that order.
  if (size >= 4 && ((data[0] == 'I' && data[1] == 'I' && (data[2] == 42 || data[2] == 43) && data[3] == 0) ||
                    (data[0] == 'M' && data[1] == 'M' && data[2] == 0 && (data[3] == 42 || data[3] == 43)))) {
    return "TIFF";
  }
  if (startsWith(data, size, 0, "BM")) return "BMP";
  // An EMF file starts with record type 1 and carries " EMF" at offset 40.
  if (startsWith(data, size, 40, " EMF") && size >= 4 && data[0] == 1 && data[1] == 0 && data[2] == 0 && data[3] == 0) {
    return "EMF";
  }
  if (startsWith(data, size, 0, "\xD7\xCD\xC6\x9A")) return "WMF";  // placeable header
  // Plain WMF without its placeable header and icons fall through here and get null unless they
  // carry an ftyp box.
  return isoImageKind(data, size);
}

}  // namespace moravel
