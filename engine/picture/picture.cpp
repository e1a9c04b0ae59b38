#include "engine/picture/picture.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/base/regular_file.h"
#include "engine/composer/engine_error.h"
#include "engine/picture/picture_loaders.h"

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

// The extension in lower case, or EngineError when it is not one of ours.
std::string pictureExtension(const std::string& name) {
  const std::string ext = lowerExtension(name);
  if (ext == ".jpg" || ext == ".jpeg" || ext == ".bmp" || ext == ".ico" || ext == ".emf" ||
      ext == ".wmf") {
    return ext;
  }
  failPicture(name, ext.empty() ? "the file name has no extension; pictures must be .jpg, "
                                  ".jpeg, .bmp, .ico, .emf or .wmf files"
                                : "the extension \"" + ext + "\" is not supported; pictures "
                                  "must be .jpg, .jpeg, .bmp, .ico, .emf or .wmf files");
}

}  // namespace

void failPicture(const std::string& name, const std::string& reason) {
  throw EngineError("Cannot load picture \"" + name + "\": " + reason);
}

void Picture::fail(const std::string& reason) const { failPicture(name_, reason); }

std::unique_ptr<Picture> Picture::load(const std::string& path) {
  const std::string ext = pictureExtension(path);  // refuse an unknown kind before reading the file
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
  if (ext == ".bmp") {
    readInto(file.fd.get(), bytes, std::min<std::uint64_t>(file.size, kHeadBytes), path);
    if (!bytes.empty()) needed = std::min(file.size, bitmapBytesNeeded(bytes, file.size, path));
  }
  readInto(file.fd.get(), bytes, needed, path);
  return loadFromMemory(std::move(bytes), path);
}

bool Picture::loadsInChildProcess(const std::string& path) {
  const std::string ext = lowerExtension(path);
  return ext == ".emf" || ext == ".wmf";
}

std::unique_ptr<Picture> Picture::loadFromMemory(std::vector<std::uint8_t> bytes,
                                                 const std::string& name) {
  const std::string ext = pictureExtension(name);
  if (bytes.empty()) failPicture(name, "the file is empty");
  if (ext == ".jpg" || ext == ".jpeg") return loadJpegPicture(std::move(bytes), name);
  if (ext == ".bmp") return loadBitmapPicture(bytes, name);
  if (ext == ".ico") return loadIconPicture(bytes, name);
  if (ext == ".emf") return loadEmfPicture(bytes, name);
  return loadWmfPicture(bytes, name);
}

}  // namespace moravel
