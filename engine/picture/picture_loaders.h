// The loaders behind Picture::load, one per kind of file. Each takes the whole file in memory
// and throws EngineError (through failPicture) when the bytes are not a usable picture.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/picture/picture.h"

namespace moravel {

std::unique_ptr<Picture> loadJpegPicture(std::vector<std::uint8_t> bytes, const std::string& name);
std::unique_ptr<Picture> loadBitmapPicture(const std::vector<std::uint8_t>& bytes, const std::string& name);
// How many bytes of a bitmap file of fileSize bytes its picture needs, judged from head (the
// file's first bytes, headers and palette included). Throws EngineError for a header that
// is no usable bitmap or promises a picture too large, before the rest is read.
std::uint64_t bitmapBytesNeeded(const std::vector<std::uint8_t>& head, std::uint64_t fileSize, const std::string& name);
std::unique_ptr<Picture> loadIconPicture(const std::vector<std::uint8_t>& bytes, const std::string& name);
std::unique_ptr<Picture> loadEmfPicture(const std::vector<std::uint8_t>& bytes, const std::string& name);
std::unique_ptr<Picture> loadWmfPicture(const std::vector<std::uint8_t>& bytes, const std::string& name);
// The kinds below keep the file's bytes and decode them each time they are drawn, at the size
// drawn where the library can shrink while decoding.
std::unique_ptr<Picture> loadPngPicture(std::vector<std::uint8_t> bytes, const std::string& name);
std::unique_ptr<Picture> loadWebpPicture(std::vector<std::uint8_t> bytes, const std::string& name);
std::unique_ptr<Picture> loadTiffPicture(std::vector<std::uint8_t> bytes, const std::string& name);
std::unique_ptr<Picture> loadGifPicture(std::vector<std::uint8_t> bytes, const std::string& name);
// HEIF and AVIF: the primary image, turned and mirrored as the file says.
std::unique_ptr<Picture> loadHeifPicture(std::vector<std::uint8_t> bytes, const std::string& name);

}  // namespace moravel
