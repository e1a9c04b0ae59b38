// The project file reader over arbitrary bytes: the INI parser with the default and with tight
// limits, the file reader (UTF-8 check, code page 1251 decoding, size bounds) and the project
// layout on top, then the project written out and read back, which must give the same project.
// The bytes reach the file reader through an in-memory file, so no disk file is written per run.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "job/project/ini_document.h"
#include "job/project/ini_error.h"
#include "job/project/project_file.h"
#include "job/project/text_encoding.h"

using namespace moravel::project;

namespace {

constexpr std::size_t kMaxInput = 1 << 20;

// Limits small enough for the fuzzer to reach every one of them.
constexpr IniLimits kTight{.maxFileBytes = 4096, .maxLineBytes = 256, .maxSections = 8, .maxEntries = 64};

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "project_reader_fuzz: %s\n", what);
  std::abort();
}

// An in-memory regular file that the reader opens by its /proc path.
class MemoryFile {
 public:
  MemoryFile() : fd_(::memfd_create("project.mrv", MFD_CLOEXEC)) {
    if (fd_ < 0) fail("no in-memory file");
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  ~MemoryFile() { ::close(fd_); }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  const std::string& holding(const std::uint8_t* data, std::size_t size) {
    if (::ftruncate(fd_, 0) != 0) fail("cannot empty the in-memory file");
    std::size_t done = 0;
    while (done < size) {
      const ssize_t n = ::pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
      if (n <= 0) fail("cannot fill the in-memory file");
      done += static_cast<std::size_t>(n);
    }
    return path_;
  }

 private:
  int fd_;
  std::string path_;
};

void parseAlone(std::string_view text, const IniLimits& limits) {
  try {
    const IniDocument doc = IniDocument::parse(text, limits);
    (void)projectFromIni(doc);
  } catch (const IniFormatError&) {
  }
}

// A project that reads back must be written and read back to itself, in valid UTF-8.
void checkRoundTrip(const ProjectFile& project) {
  for (const std::string& picture : project.pictures) {
    if (!isValidUtf8(picture)) fail("a picture path read is not UTF-8");
  }
  std::string text;
  try {
    text = projectToIni(project).toText();
  } catch (const IniFormatError&) {
    return;  // a value holding a lone carriage return cannot be written; saving says so
  }
  const ProjectFile back = projectFromIni(IniDocument::parse(text));
  if (back.pictures != project.pictures) fail("the pictures changed on the way back");
  if (back.width != project.width || back.height != project.height || back.pixel != project.pixel ||
      back.codec != project.codec || back.level != project.level) {
    fail("a setting changed on the way back");
  }
  if (back.time.value_or("") != project.time.value_or("") ||
      back.musicPath.value_or("") != project.musicPath.value_or("")) {
    fail("a text setting changed on the way back");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return -1;
  static MemoryFile file;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  parseAlone(text, kTight);
  (void)cp1251ToUtf8(text);

  const std::string& path = file.holding(data, size);
  try {
    (void)readProjectDocument(path, kTight);
  } catch (const ProjectError&) {
  }
  try {
    checkRoundTrip(readProjectFile(path));
  } catch (const ProjectError&) {
  }
  return 0;
}
