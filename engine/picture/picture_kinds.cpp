#include "engine/picture/picture_kinds.h"

#include <array>

#include "engine/picture/picture_loaders.h"

namespace moravel {

namespace {

std::unique_ptr<Picture> jpeg(std::vector<std::uint8_t> bytes, const std::string& name) {
  return loadJpegPicture(std::move(bytes), name);
}
std::unique_ptr<Picture> bitmap(std::vector<std::uint8_t> bytes, const std::string& name) {
  return loadBitmapPicture(bytes, name);
}
std::unique_ptr<Picture> icon(std::vector<std::uint8_t> bytes, const std::string& name) {
  return loadIconPicture(bytes, name);
}
std::unique_ptr<Picture> emf(std::vector<std::uint8_t> bytes, const std::string& name) {
  return loadEmfPicture(bytes, name);
}
std::unique_ptr<Picture> wmf(std::vector<std::uint8_t> bytes, const std::string& name) {
  return loadWmfPicture(bytes, name);
}

constexpr std::array<PictureKind, 6> kKinds = {{
    {".jpg", "JPEG", "JPEG(*.jpg)", false, jpeg},
    {".jpeg", "JPEG", "JPEG Image File (*.jpeg)", false, jpeg},
    {".bmp", "BMP", "Bitmap (*.bmp)", false, bitmap},
    {".ico", "ICO", nullptr, false, icon},
    {".emf", "EMF", "*.emf", true, emf},
    {".wmf", "WMF", "*.wmf", true, wmf},
}};

std::string lowerExtension(const std::string& path) {
  const auto dot = path.find_last_of('.');
  const auto slash = path.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string ext = path.substr(dot);
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return ext;
}

}  // namespace

std::span<const PictureKind> pictureKinds() { return kKinds; }

const PictureKind* pictureKindOf(const std::string& path) {
  const std::string ext = lowerExtension(path);
  for (const PictureKind& kind : kKinds) {
    if (ext == kind.extension) return &kind;
  }
  return nullptr;
}

std::string pictureExtensionList() {
  std::string list;
  for (std::size_t i = 0; i < kKinds.size(); ++i) {
    if (i > 0) list += i + 1 == kKinds.size() ? " or " : ", ";
    list += kKinds[i].extension;
  }
  return list;
}

std::string pictureKindNames() {
  std::string names;
  std::string last;
  for (const PictureKind& kind : kKinds) {
    if (kind.name == last) continue;
    if (!names.empty()) names += ", ";
    names += kind.name;
    last = kind.name;
  }
  return names;
}

}  // namespace moravel
