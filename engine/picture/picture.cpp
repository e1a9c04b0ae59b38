#include "engine/picture/picture.h"

#include <QFile>
#include <QFileInfo>

#include "engine/composer/engine_error.h"
#include "engine/picture/picture_loaders.h"

namespace moravel {
namespace {

// No picture file we accept comes near this; a bigger one is refused before it is read.
constexpr qint64 kMaxFileBytes = qint64{512} << 20;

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
  pictureExtension(path);  // refuse an unknown kind before reading the file
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) {
    failPicture(path, QFileInfo::exists(file.fileName()) ? "the file cannot be read ("
                        + file.errorString().toStdString() + ")" : "the file does not exist");
  }
  if (file.size() > kMaxFileBytes) failPicture(path, "the file is too large for a picture");
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.size()));
  if (!bytes.empty() &&
      file.read(reinterpret_cast<char*>(bytes.data()), file.size()) != file.size()) {
    failPicture(path, "the file cannot be read (" + file.errorString().toStdString() + ")");
  }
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
