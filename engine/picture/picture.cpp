#include "engine/picture/picture.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/base/regular_file.h"
#include "engine/base/engine_error.h"
#include "engine/picture/picture_loaders.h"
#include "engine/picture/picture_kinds.h"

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

std::string lowerCase(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return text;
}

// The kind of the file, or EngineError when it is not one of ours.
const PictureKind& pictureKind(const std::string& name) {
  if (const PictureKind* kind = pictureKindOf(name)) return *kind;
  const auto dot = name.find_last_of('.');
  const auto slash = name.find_last_of('/');
  const bool noExtension = dot == std::string::npos || (slash != std::string::npos && dot < slash);
  const std::string allowed = "pictures must be " + pictureExtensionList() + " files";
  failPicture(name, noExtension ? "the file name has no extension; " + allowed
                                : "the extension \"" + lowerCase(name.substr(dot)) + "\" is not supported; " + allowed);
}

// The kind the content shows, falling back to the extension's where the first bytes say too
// little. A metafile is converted only when its name says so: a file named as a photo is
// never handed to the metafile converters.
const PictureKind& contentKind(const std::uint8_t* data, std::size_t size, const PictureKind& byExtension,
                               const std::string& name) {
  const PictureKind* sniffed = sniffPictureKind(data, size);
  if (sniffed == nullptr) return byExtension;
  const auto isMetafile = [](const PictureKind& kind) {
    return std::string(kind.name) == "EMF" || std::string(kind.name) == "WMF";
  };
  if (isMetafile(*sniffed) && !isMetafile(byExtension)) {
    failPicture(name, std::string("the file is really ") +
                          (std::string(sniffed->name) == "EMF" ? "an enhanced metafile" : "a plain metafile") +
                          "; metafiles are read only when named .emf or .wmf");
  }
  return *sniffed;
}

// Kinds whose files may start without a signature sniffPictureKind knows: an icon, a plain
// metafile without its placeable header, and an ISO media file whose brands we do not list
// (libheif may still read it).
bool mayBeUnsigned(const PictureKind& kind, const std::vector<std::uint8_t>& head) {
  const std::string name = kind.name;
  const auto at = [&head](std::size_t i) { return i < head.size() ? head[i] : -1; };
  if (name == "ICO") return at(0) == 0 && at(1) == 0 && (at(2) == 1 || at(2) == 2) && at(3) == 0;
  if (name == "WMF") return (at(0) == 1 || at(0) == 2) && at(1) == 0 && at(2) == 9 && at(3) == 0;
  if (name == "HEIF" || name == "AVIF") return head.size() >= 8 && std::memcmp(head.data() + 4, "ftyp", 4) == 0;
  return false;
}

}  // namespace

void failPicture(const std::string& name, const std::string& reason) {
  throw EngineError("Cannot load picture \"" + name + "\": " + reason);
}

void Picture::fail(const std::string& reason) const { failPicture(name_, reason); }

std::unique_ptr<Picture> Picture::load(const std::string& path) {
  const PictureKind& kind = pictureKind(path);  // refuse an unknown kind before reading the file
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
  if (!bytes.empty() && std::string(contentKind(bytes.data(), bytes.size(), kind, path).name) == "BMP") {
    needed = std::min(file.size, bitmapBytesNeeded(bytes, file.size, path));
  }
  readInto(file.fd.get(), bytes, needed, path);
  return loadFromMemory(std::move(bytes), path);
}

void Picture::checkFile(const std::string& path) {
  const PictureKind& kind = pictureKind(path);
  const RegularFile file = openRegularFile(path);
  if (file.fd.get() < 0) {
    failPicture(path, file.error == ENOENT ? std::string("the file does not exist")
                                           : "the file cannot be read (" + file.reason() + ")");
  }
  if (file.size > static_cast<std::uint64_t>(kMaxFileBytes)) failPicture(path, "the file is too large for a picture");
  std::vector<std::uint8_t> head;
  readInto(file.fd.get(), head, std::min<std::uint64_t>(file.size, 64), path);
  if (head.empty()) failPicture(path, "the file is empty");
  contentKind(head.data(), head.size(), kind, path);  // a metafile under another name
  if (sniffPictureKind(head.data(), head.size()) == nullptr && !mayBeUnsigned(kind, head)) {
    failPicture(path, std::string("the file holds no ") + kind.name + " picture: its first bytes match no kind of picture we read");
  }
}

std::unique_ptr<Picture> Picture::loadFromMemory(std::vector<std::uint8_t> bytes,
                                                 const std::string& name) {
  const PictureKind& byExtension = pictureKind(name);
  if (bytes.empty()) failPicture(name, "the file is empty");
  const PictureKind& kind = contentKind(bytes.data(), bytes.size(), byExtension, name);
  if (kind.load == byExtension.load) return kind.load(std::move(bytes), name);
  // A picture under another kind's extension: its messages say what it really is.
  try {
    return kind.load(std::move(bytes), name);
  } catch (const EngineError& e) {
    throw EngineError(std::string(e.what()) + " (the file holds a " + kind.name + " picture, whatever its name says)");
  }
}


}  // namespace moravel
