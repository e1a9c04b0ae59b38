/*
 * Maps picture files to their loaders through one fixed table. Each row holds an extension, a
 * display name, an optional open-dialog filter, a sandbox flag and a load function. A file's kind
 * can be found by its lowercased extension, by its row name, or by its first bytes, where the
 * sniffer's name is turned into the first row of that name. The small wrappers give every loader
 * the same by-value signature, so each row can hold one kind of function pointer. Two functions
 * render the table as text for messages.
 */
#include "engine/picture/picture_kinds.h"

#include <array>

#include "engine/picture/picture_loaders.h"
#include "engine/picture/picture_sniffing.h"

namespace moravel {

namespace {

std::unique_ptr<Picture> jpeg(std::vector<std::uint8_t> bytes, const std::string& name) {
  return loadJpegPicture(std::move(bytes), name);
}
std::unique_ptr<Picture> bitmap(std::vector<std::uint8_t> bytes, const std::string& name) {
  // The bitmap, icon and metafile loaders take the bytes by const reference, so these wrappers
  // pass them without moving. The others move the bytes into their loader.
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
std::unique_ptr<Picture> png(std::vector<std::uint8_t> bytes, const std::string& name) {
  return loadPngPicture(std::move(bytes), name);
}
std::unique_ptr<Picture> webp(std::vector<std::uint8_t> bytes, const std::string& name) {
  return loadWebpPicture(std::move(bytes), name);
}
std::unique_ptr<Picture> tiff(std::vector<std::uint8_t> bytes, const std::string& name) {
  return loadTiffPicture(std::move(bytes), name);
}
std::unique_ptr<Picture> gif(std::vector<std::uint8_t> bytes, const std::string& name) {
  return loadGifPicture(std::move(bytes), name);
}
// One loader serves both the HEIF rows and the AVIF row.
std::unique_ptr<Picture> heif(std::vector<std::uint8_t> bytes, const std::string& name) {
  return loadHeifPicture(std::move(bytes), name);
}

// The kinds of the first rows keep their places in the open dialog; those after them came
// later. A kind with several extensions has its filter on its first row.
constexpr std::array<PictureKind, 15> kKinds = {{
    {".jpg", "JPEG", "JPEG(*.jpg)", false, jpeg},
    {".jpeg", "JPEG", "JPEG Image File (*.jpeg)", false, jpeg},
    {".bmp", "BMP", "Bitmap (*.bmp)", false, bitmap},
    {".ico", "ICO", nullptr, false, icon},
    {".emf", "EMF", "*.emf", true, emf},
    {".wmf", "WMF", "*.wmf", true, wmf},
    {".png", "PNG", "PNG", false, png},
    {".heic", "HEIF", "HEIC/HEIF", true, heif},
    {".heif", "HEIF", nullptr, true, heif},
    {".hif", "HEIF", nullptr, true, heif},
    {".avif", "AVIF", "AVIF", true, heif},
    {".webp", "WebP", "WebP", false, webp},
    {".gif", "GIF", "GIF", false, gif},
    {".tif", "TIFF", "TIFF", false, tiff},
    {".tiff", "TIFF", nullptr, false, tiff},
}};

// The tail from the last dot, dot included, in ASCII lower case. It is empty when there is no dot
// or the last dot lies before the last '/'. For example, "a/B.JPG" gives ".jpg", and
// "dir.v2/photo" has its dot at 3 and its slash at 6, so it gives "".
std::string lowerExtension(const std::string& path) {
  const auto dot = path.find_last_of('.');
  const auto slash = path.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string ext = path.substr(dot);
  // Only A to Z are changed, so other bytes pass through whatever the locale.
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return ext;
}

}  // namespace

std::span<const PictureKind> pictureKinds() { return kKinds; }

// An empty extension equals no row, so paths without one give null.
const PictureKind* pictureKindOf(const std::string& path) {
  const std::string ext = lowerExtension(path);
  for (const PictureKind& kind : kKinds) {
    if (ext == kind.extension) return &kind;
  }
  return nullptr;
}

// Exact, case-sensitive match. Where rows share a name the first wins, so "HEIF" gives the ".heic"
// row and "JPEG" the ".jpg" row.
const PictureKind* pictureKindNamed(const std::string& name) {
  for (const PictureKind& kind : kKinds) {
    if (name == kind.name) return &kind;
  }
  return nullptr;
}

// The sniffer's names are spelled as the table's ("WebP"). ICO is never sniffed, so icons are
// found only through pictureKindOf.
const PictureKind* sniffPictureKind(const std::uint8_t* data, std::size_t size) {
  const char* name = sniffPictureKindName(data, size);
  return name == nullptr ? nullptr : pictureKindNamed(name);
}

std::string pictureExtensionList() {
  std::string list;
  for (std::size_t i = 0; i < kKinds.size(); ++i) {
    // Every item after the first gets ", " except the last, which gets " or ". With 15 rows the
    // list ends "..., .tif or .tiff".
    if (i > 0) list += i + 1 == kKinds.size() ? " or " : ", ";
    list += kKinds[i].extension;
  }
  return list;
}

std::string pictureKindNames() {
  std::string names;
  std::string last;
  for (const PictureKind& kind : kKinds) {
    // Only a name equal to the previous row's is skipped. Each name comes out once because rows of
    // one name sit next to each other, as the three HEIF rows do.
    if (kind.name == last) continue;
    if (!names.empty()) names += ", ";
    names += kind.name;
    last = kind.name;
  }
  return names;
}

}  // namespace moravel
