#include "job/run/partial_target.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "job/run/recording_run.h"

namespace moravel::run {

namespace {

constexpr const char* kPartMark = ".part";

// A process id as partialFileName writes it: decimal, no sign, no leading zero.
std::optional<long> parsePid(const std::string& text) {
  if (text.empty() || text.size() > 9 || text[0] == '0') return std::nullopt;
  long pid = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    pid = pid * 10 + (c - '0');
  }
  return pid;
}

// The name read with the target's extension taken to be `extension`.
std::optional<PartialName> parseWithExtension(const std::string& fileName, const std::string& extension) {
  const std::string mark = kPartMark + extension;
  if (fileName.size() <= mark.size() + 1 || fileName.compare(fileName.size() - mark.size(), mark.size(), mark) != 0) {
    return std::nullopt;
  }
  const std::string front = fileName.substr(0, fileName.size() - mark.size());  // "." stem "." pid
  const std::size_t dot = front.rfind('.');
  if (dot == std::string::npos || dot == 0) return std::nullopt;
  const std::optional<long> pid = parsePid(front.substr(dot + 1));
  if (!pid) return std::nullopt;
  PartialName name{front.substr(1, dot - 1) + extension, *pid};
  // Only a name the target would give back is ours.
  if (name.targetName.empty() || partialFileName(name.targetName, name.pid) != fileName) return std::nullopt;
  return name;
}

}  // namespace

std::string partialFileName(const std::string& targetName, long pid) {
  // Hidden, unique to the process, and with the target's extension, for code that goes by it.
  const std::filesystem::path path(targetName);
  return "." + path.stem().string() + "." + std::to_string(pid) + kPartMark + path.extension().string();
}

std::optional<PartialName> parsePartialFileName(const std::string& fileName) {
  if (fileName.empty() || fileName[0] != '.') return std::nullopt;
  if (auto name = parseWithExtension(fileName, std::filesystem::path(fileName).extension().string())) return name;
  return parseWithExtension(fileName, "");
}

PartialTarget::PartialTarget(std::string target) : target_(std::move(target)) {
  const std::filesystem::path path(target_);
  partial_ = (path.parent_path() / partialFileName(path.filename().string(), ::getpid())).string();
  if (const int failed = hold_.create(partial_); failed != 0) {
    throw RecordingError("Cannot write \"" + target_ + "\": " + std::strerror(failed));
  }
}

PartialTarget::~PartialTarget() {
  if (!committed_) ::unlink(partial_.c_str());
}

void PartialTarget::commit() {
  if (std::rename(partial_.c_str(), target_.c_str()) != 0) {
    throw RecordingError("Cannot write \"" + target_ + "\": " + std::strerror(errno));
  }
  committed_ = true;
  hold_.release();
}

std::string PartialTarget::disguise(std::string text) const {
  for (std::size_t at = text.find(partial_); at != std::string::npos; at = text.find(partial_, at + target_.size())) {
    text.replace(at, partial_.size(), target_);
  }
  return text;
}

}  // namespace moravel::run
