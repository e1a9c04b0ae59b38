// What kind of picture a file holds, told by its first bytes, and the file name extensions
// we take pictures from. The content decides the loader; the extension only admits the file
// and stands in for kinds whose first bytes say too little (icons, plain metafiles).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace moravel {

enum class PictureKind { Unknown, Jpeg, Bitmap, Icon, Emf, Wmf, Png, WebP, Tiff, Gif, Heif, Avif };

// The kind the first bytes of a file show (at least 64 of them where the file has them), or
// Unknown when they match no signature we know.
PictureKind sniffPictureKind(const std::uint8_t* data, std::size_t size);

// The kind a lower-case extension (".png") stands for, or Unknown for one we do not take.
PictureKind pictureKindOfExtension(const std::string& extension);

// Every extension we take pictures from, lower case with the dot, in the order messages list them.
const std::vector<std::string>& pictureExtensions();

// "JPEG", "PNG", "HEIF", ...: the kind as messages name it.
const char* pictureKindName(PictureKind kind);

// True for the kinds whose loading forks a child process (metafiles).
constexpr bool loadsInChildProcess(PictureKind kind) {
  return kind == PictureKind::Emf || kind == PictureKind::Wmf;
}

}  // namespace moravel
