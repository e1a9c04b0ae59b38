#include "engine/picture/picture.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/base/regular_file.h"
#include "engine/composer/engine_error.h"
#include "engine/picture/picture_loaders.h"
#include "engine/picture/picture_sniffing.h"

namespace moravel {
namespace {

// No picture file we accept comes near this; a bigger one is refused before it is read.
constexpr qint64 kMaxFileBytes = qint64{512} << 20;
// Enough for every header and palette a bitmap may have.
constexpr std::uint64_t kHeadBytes = 64 * 1024;

// Reads on from where bytes ends until it holds size bytes (or the file ends sooner).
void readInto(int fd, std::vector<std::uint8_t>& bytes, std::uint64_t size, const std::string& path) {
  std::size_t have = bytes.size();
  if (size <= have) return;
  bytes.resize(static_cast<std::size_t>(size));
  while (have < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + have, bytes.size() - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failPicture(path, std::string("the file cannot be read (") + std::strerror(errno) + ")");
    if (n == 0) break;
    have += static_cast<std::size_t>(n);
  }
  bytes.resize(have);
}

std::string lowerExtension(const std::string& name) {
  const auto dot = name.find_last_of('.');
  const auto slash = name.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string ext = name.substr(dot);
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return ext;
}

// The kind the extension admits, or EngineError when it is not one of ours.
PictureKind extensionKind(const std::string& name) {
  const std::string ext = lowerExtension(name);
  const PictureKind kind = pictureKindOfExtension(ext);
  if (kind != PictureKind::Unknown) return kind;
  std::string list;
  for (const std::string& e : pictureExtensions()) list += (list.empty() ? "" : ", ") + e;
  failPicture(name, ext.empty() ? "the file name has no extension; pictures must be " + list + " files"
                                : "the extension \"" + ext + "\" is not supported; pictures must be " +
                                      list + " files");
}

// The kind the content shows, falling back to the extension's where the first bytes say too
// little. A metafile is converted in a child process only when its name says so (the
// recording plans that by name), so one under another name is refused.
PictureKind contentKind(const std::uint8_t* data, std::size_t size, PictureKind byExtension,
                        const std::string& name) {
  const PictureKind sniffed = sniffPictureKind(data, size);
  if (sniffed == PictureKind::Unknown) return byExtension;
  if (loadsInChildProcess(sniffed) && !loadsInChildProcess(byExtension)) {
    failPicture(name, std::string("the file is really ") +
                          (sniffed == PictureKind::Emf ? "an enhanced metafile" : "a plain metafile") +
                          "; metafiles are read only when named .emf or .wmf");
  }
  return sniffed;
}

std::unique_ptr<Picture> loadKind(PictureKind kind, std::vector<std::uint8_t> bytes, const std::string& name);

}  // namespace

void failPicture(const std::string& name, const std::string& reason) {
  throw EngineError("Cannot load picture \"" + name + "\": " + reason);
}

void Picture::fail(const std::string& reason) const { failPicture(name_, reason); }

std::unique_ptr<Picture> Picture::load(const std::string& path) {
  const PictureKind byExtension = extensionKind(path);  // refuse an unknown kind before reading the file
  const RegularFile file = openRegularFile(path);
  if (file.fd.get() < 0) {
    failPicture(path, file.error == ENOENT ? std::string("the file does not exist")
                                           : "the file cannot be read (" + file.reason() + ")");
  }
  if (file.size > static_cast<std::uint64_t>(kMaxFileBytes)) failPicture(path, "the file is too large for a picture");
  // The head first: a bitmap's header says how much of the file its picture needs, and a
  // bad one is refused before the rest is read.
  std::vector<std::uint8_t> bytes;
  std::uint64_t needed = file.size;
  readInto(file.fd.get(), bytes, std::min<std::uint64_t>(file.size, kHeadBytes), path);
  if (!bytes.empty() && contentKind(bytes.data(), bytes.size(), byExtension, path) == PictureKind::Bitmap) {
    needed = std::min(file.size, bitmapBytesNeeded(bytes, file.size, path));
  }
  readInto(file.fd.get(), bytes, needed, path);
  return loadFromMemory(std::move(bytes), path);
}

bool Picture::loadsInChildProcess(const std::string& path) {
  return moravel::loadsInChildProcess(pictureKindOfExtension(lowerExtension(path)));
}

std::unique_ptr<Picture> Picture::loadFromMemory(std::vector<std::uint8_t> bytes,
                                                 const std::string& name) {
  const PictureKind byExtension = extensionKind(name);
  if (bytes.empty()) failPicture(name, "the file is empty");
  const PictureKind kind = contentKind(bytes.data(), bytes.size(), byExtension, name);
  if (kind == byExtension || (kind == PictureKind::Avif && byExtension == PictureKind::Heif) ||
      (kind == PictureKind::Heif && byExtension == PictureKind::Avif)) {
    return loadKind(kind, std::move(bytes), name);
  }
  // A picture under another kind's extension: its messages say what it really is.
  try {
    return loadKind(kind, std::move(bytes), name);
  } catch (const EngineError& e) {
    throw EngineError(std::string(e.what()) + " (the file holds a " + pictureKindName(kind) +
                      " picture, whatever its name says)");
  }
}

namespace {

std::unique_ptr<Picture> loadKind(PictureKind kind, std::vector<std::uint8_t> bytes, const std::string& name) {
  switch (kind) {
    case PictureKind::Jpeg: return loadJpegPicture(std::move(bytes), name);
    case PictureKind::Bitmap: return loadBitmapPicture(bytes, name);
    case PictureKind::Icon: return loadIconPicture(bytes, name);
    case PictureKind::Emf: return loadEmfPicture(bytes, name);
    case PictureKind::Wmf: return loadWmfPicture(bytes, name);
    case PictureKind::Png: return loadPngPicture(std::move(bytes), name);
    case PictureKind::WebP: return loadWebpPicture(std::move(bytes), name);
    case PictureKind::Tiff: return loadTiffPicture(std::move(bytes), name);
    case PictureKind::Gif: return loadGifPicture(std::move(bytes), name);
    case PictureKind::Heif:
    case PictureKind::Avif: return loadHeifPicture(std::move(bytes), name);
    case PictureKind::Unknown: break;
  }
  failPicture(name, "the file is not a picture we can read");
}

}  // namespace

}  // namespace moravel
