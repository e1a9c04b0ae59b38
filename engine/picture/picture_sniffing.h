// What kind of picture a file holds, told by its first bytes: the name of its row in the
// picture-kind table. The content decides the loader; the extension only admits the file and
// stands in for kinds whose first bytes say too little (icons, plain metafiles).
#pragma once

#include <cstddef>
#include <cstdint>

namespace moravel {

// "JPEG", "PNG", "GIF", "WebP", "TIFF", "BMP", "EMF", "WMF", "HEIF" or "AVIF" for the
// signature the first bytes show (at least 64 of them where the file has them); null when
// they match none we know.
const char* sniffPictureKindName(const std::uint8_t* data, std::size_t size);

}  // namespace moravel
