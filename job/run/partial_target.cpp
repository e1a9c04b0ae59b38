#include "job/run/partial_target.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "job/run/recording_run.h"
#include "job/system/exclusive_file.h"

namespace moravel::run {

namespace {

constexpr std::size_t kMaxNameBytes = 255;
constexpr std::size_t kTokenLetters = 10;
// Tries at making a temporary file that a sweep took from under us, before giving up.
constexpr int kCreateAttempts = 8;

// True when path names the file open at fd.
bool stillNamed(const std::string& path, int fd) {
  struct stat named {}, opened {};
  errno = 0;
  return ::lstat(path.c_str(), &named) == 0 && ::fstat(fd, &opened) == 0 && named.st_dev == opened.st_dev &&
         named.st_ino == opened.st_ino;
}

const char* markOf(TemporaryRole role) { return role == TemporaryRole::Part ? ".part" : ".scratch"; }

// A process id as temporaryFileName writes it: decimal, no sign, no leading zero.
std::optional<long> parsePid(const std::string& text) {
  if (text.empty() || text.size() > 9 || text[0] == '0') return std::nullopt;
  long pid = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    pid = pid * 10 + (c - '0');
  }
  return pid;
}

bool isToken(const std::string& text) {
  if (text.size() != kTokenLetters) return false;
  for (const char c : text) {
    if (c < 'a' || c > 'z') return false;
  }
  return true;
}

// The front of a name, "." stem "." pid ["." token], read for its process id.
std::optional<long> pidOfFront(std::string front) {
  std::size_t dot = front.rfind('.');
  if (dot != std::string::npos && isToken(front.substr(dot + 1))) {
    front.resize(dot);
    dot = front.rfind('.');
  }
  // The stem between the leading dot and the process id is never empty.
  if (dot == std::string::npos || dot < 2) return std::nullopt;
  return parsePid(front.substr(dot + 1));
}

std::optional<TemporaryName> parseWithEnding(const std::string& fileName, const std::string& extension,
                                             TemporaryRole role) {
  const std::string ending = markOf(role) + extension;
  if (fileName.size() <= ending.size() + 1 ||
      fileName.compare(fileName.size() - ending.size(), ending.size(), ending) != 0) {
    return std::nullopt;
  }
  const std::optional<long> pid = pidOfFront(fileName.substr(0, fileName.size() - ending.size()));
  if (!pid) return std::nullopt;
  // The video of earlier versions had no token; scratch files always have one.
  if (role == TemporaryRole::Scratch && !isToken(fileName.substr(fileName.size() - ending.size() - kTokenLetters,
                                                                 kTokenLetters))) {
    return std::nullopt;
  }
  return TemporaryName{*pid, role};
}

[[noreturn]] void failWriting(const std::string& shownAs, int error) {
  throw RecordingError("Cannot write \"" + shownAs + "\": " + std::strerror(error));
}

[[noreturn]] void failCreating(const std::string& shownAs, int error) {
  throw RecordingError("Cannot create \"" + shownAs + "\": " + std::strerror(error));
}

}  // namespace

std::string temporaryFileName(const std::string& targetName, long pid, const std::string& token, TemporaryRole role) {
  // Hidden, of this process, and with the target's extension, for code that goes by it.
  const std::filesystem::path path(targetName);
  std::string extension = path.extension().string();
  const std::string tail = "." + std::to_string(pid) + "." + token + markOf(role);
  if (1 + tail.size() + extension.size() > kMaxNameBytes) extension.clear();
  const std::string stem = cutName(path.stem().string(), kMaxNameBytes - 1 - tail.size() - extension.size());
  return "." + stem + tail + extension;
}

std::optional<TemporaryName> parseTemporaryFileName(const std::string& fileName) {
  if (fileName.empty() || fileName[0] != '.') return std::nullopt;
  const std::string extension = std::filesystem::path(fileName).extension().string();
  for (const TemporaryRole role : {TemporaryRole::Part, TemporaryRole::Scratch}) {
    if (auto name = parseWithEnding(fileName, extension, role)) return name;
    if (auto name = parseWithEnding(fileName, "", role)) return name;
  }
  return std::nullopt;
}

TemporaryFile::TemporaryFile(const std::string& folder, const std::string& targetName, TemporaryRole role,
                             const std::string& shownAs)
    : fd_(-1) {
  const std::filesystem::path base(folder);
  const long pid = ::getpid();
  // Another recording's sweep decides by the lock alone, so it may take a file in the
  // instant between its making and its locking, and remove it: then the lock fails, or
  // holds a file no longer under its name. Either way a new name is made.
  for (int attempt = 0;; ++attempt) {
    FileDescriptor fd(createUniqueFile(
        [&](const std::string& token) { return (base / temporaryFileName(targetName, pid, token, role)).string(); },
        0666, path_));
    if (fd.get() < 0) failCreating(shownAs, errno);
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 && stillNamed(path_, fd.get())) {
      fd_ = std::move(fd);
      break;
    }
    const int error = errno == 0 ? EAGAIN : errno;
    unlinkIfSame(path_, fd.get());
    if (attempt == kCreateAttempts) failWriting(shownAs, error);
  }
  reservation_.emplace(path_, fd_.get());
}

TemporaryFile::~TemporaryFile() {
  reservation_.reset();
  if (!kept_) unlinkIfSame(path_, fd_.get());
}

PartialTarget::PartialTarget(std::string target)
    : target_(std::move(target)),
      file_(folderOf(target_), std::filesystem::path(target_).filename().string(), TemporaryRole::Part, target_) {}

void PartialTarget::commit() {
  struct stat old {};
  if (::lstat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    if (const int failed = takeOverPermissions(file_.descriptor(), old); failed != 0) failWriting(target_, failed);
  }
  // Only the file we made goes into place, never one put at its name since.
  struct stat ours {};
  struct stat named {};
  if (::fstat(file_.descriptor(), &ours) != 0 || ::lstat(path().c_str(), &named) != 0 ||
      ours.st_dev != named.st_dev || ours.st_ino != named.st_ino) {
    failWriting(target_, ENOENT);
  }
  if (std::rename(path().c_str(), target_.c_str()) != 0) failWriting(target_, errno);
  file_.keep();
}

std::string PartialTarget::disguise(std::string text) const {
  const std::string& partial = path();
  for (std::size_t at = text.find(partial); at != std::string::npos; at = text.find(partial, at + target_.size())) {
    text.replace(at, partial.size(), target_);
  }
  return text;
}

}  // namespace moravel::run
