#include "decoder/font_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cerrno>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace moravel::decoder {
namespace {

// No font file comes near this.
constexpr off_t kMaxFontBytes = off_t{64} << 20;

bool closed = false;
const std::vector<FT_Byte>* firstRead = nullptr;
// Every font file read, by the path asked for; FreeType reads from these copies for as long
// as the process lives.
std::map<std::string, std::vector<FT_Byte>>& fontFiles() {
  static std::map<std::string, std::vector<FT_Byte>> files;
  return files;
}

// The copy of the file at path, read now when files may still be opened; null otherwise.
const std::vector<FT_Byte>* fontFile(const char* path) {
  if (path == nullptr) return nullptr;
  auto& files = fontFiles();
  if (const auto found = files.find(path); found != files.end()) return &found->second;
  if (closed) return firstRead;
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info{};
  std::vector<FT_Byte> bytes;
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 && info.st_size <= kMaxFontBytes;
  if (ok) bytes.resize(static_cast<std::size_t>(info.st_size));
  for (std::size_t have = 0; ok && have < bytes.size();) {
    const ssize_t n = ::read(fd, bytes.data() + have, bytes.size() - have);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) have += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (!ok) return nullptr;
  const std::vector<FT_Byte>* read = &files.emplace(path, std::move(bytes)).first->second;
  if (firstRead == nullptr) firstRead = read;
  return read;
}

}  // namespace

void readFontFile(const char* path) { fontFile(path); }

void closeFontFiles() { closed = true; }

bool fontFilesClosed() { return closed; }

const std::vector<unsigned char>* closedFontFile(const char* path) { return closed ? fontFile(path) : nullptr; }

}  // namespace moravel::decoder

// The C library's stat and access, replaced for every library in this program: libwmf looks
// at a font file before it hands the path to FreeType, for fonts the records name, and a
// crafted file can name one that was not read ahead. Once the font files are closed these
// answer from the copies read, without a system call, as FT_New_Face does: a path read is a
// readable regular file of its size, any other is the first font read (its text is drawn in
// that font), and without any font read nothing exists.
extern "C" int stat(const char* __restrict path, struct stat* __restrict info) noexcept {
  if (!moravel::decoder::fontFilesClosed()) return ::fstatat(AT_FDCWD, path, info, 0);
  const std::vector<FT_Byte>* file = moravel::decoder::closedFontFile(path);
  if (file == nullptr) {
    errno = ENOENT;
    return -1;
  }
  *info = {};
  info->st_mode = S_IFREG | 0444;
  info->st_nlink = 1;
  info->st_size = static_cast<off_t>(file->size());
  return 0;
}

extern "C" int access(const char* path, int mode) noexcept {
  if (!moravel::decoder::fontFilesClosed()) return ::faccessat(AT_FDCWD, path, mode, 0);
  if (moravel::decoder::closedFontFile(path) == nullptr) {
    errno = ENOENT;
    return -1;
  }
  if ((mode & (W_OK | X_OK)) != 0) {
    errno = EACCES;
    return -1;
  }
  return 0;
}

// FreeType's own entry points, replaced for every library in this program.
extern "C" FT_Error FT_New_Face(FT_Library library, const char* path, FT_Long faceIndex, FT_Face* face) {
  const std::vector<FT_Byte>* file = moravel::decoder::fontFile(path);
  if (file == nullptr) return FT_Err_Cannot_Open_Resource;
  return FT_New_Memory_Face(library, file->data(), static_cast<FT_Long>(file->size()), faceIndex, face);
}

extern "C" FT_Error FT_Attach_File(FT_Face face, const char* path) {
  const std::vector<FT_Byte>* file = moravel::decoder::fontFile(path);
  if (file == nullptr) return FT_Err_Cannot_Open_Resource;
  FT_Open_Args arguments{};
  arguments.flags = FT_OPEN_MEMORY;
  arguments.memory_base = file->data();
  arguments.memory_size = static_cast<FT_Long>(file->size());
  return FT_Attach_Stream(face, &arguments);
}
