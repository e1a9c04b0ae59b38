#include "job/run/partial_target.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "job/run/recording_run.h"

namespace moravel::run {

PartialTarget::PartialTarget(std::string target) : target_(std::move(target)) {
  // Hidden, unique to this process, and with the target's extension, for code that goes by it.
  const std::filesystem::path path(target_);
  partial_ = (path.parent_path() / ("." + path.stem().string() + "." + std::to_string(::getpid()) + ".part" +
                                    path.extension().string()))
                 .string();
}

PartialTarget::~PartialTarget() {
  if (!committed_) ::unlink(partial_.c_str());
}

void PartialTarget::commit() {
  if (std::rename(partial_.c_str(), target_.c_str()) != 0) {
    throw RecordingError("Cannot write \"" + target_ + "\": " + std::strerror(errno));
  }
  committed_ = true;
}

std::string PartialTarget::disguise(std::string text) const {
  for (std::size_t at = text.find(partial_); at != std::string::npos; at = text.find(partial_, at + target_.size())) {
    text.replace(at, partial_.size(), target_);
  }
  return text;
}

}  // namespace moravel::run
