#include "engine/picture/picture.h"

#include <QFile>
#include <QFileInfo>

#include "engine/composer/engine_error.h"
#include "engine/picture/picture_kinds.h"

namespace moravel {
namespace {

// No picture file we accept comes near this; a bigger one is refused before it is read.
constexpr qint64 kMaxFileBytes = qint64{512} << 20;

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

}  // namespace

void failPicture(const std::string& name, const std::string& reason) {
  throw EngineError("Cannot load picture \"" + name + "\": " + reason);
}

void Picture::fail(const std::string& reason) const { failPicture(name_, reason); }

std::unique_ptr<Picture> Picture::load(const std::string& path) {
  pictureKind(path);  // refuse an unknown kind before reading the file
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
  const PictureKind* kind = pictureKindOf(path);
  return kind != nullptr && kind->convertedInChildProcess;
}

std::unique_ptr<Picture> Picture::loadFromMemory(std::vector<std::uint8_t> bytes,
                                                 const std::string& name) {
  const PictureKind& kind = pictureKind(name);
  if (bytes.empty()) failPicture(name, "the file is empty");
  return kind.load(std::move(bytes), name);
}

}  // namespace moravel
