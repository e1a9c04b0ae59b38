#include "job/run/input_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "job/run/recording_run.h"

namespace moravel::run {

namespace {

// What is wrong with one input file, or nothing.
std::optional<std::string> problemWith(const std::string& what, const std::string& path, const struct stat& target,
                                       bool haveTarget) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || ::access(path.c_str(), R_OK) != 0) {
    return what + " \"" + path + "\": " + std::strerror(errno);
  }
  if (!S_ISREG(st.st_mode)) return what + " \"" + path + "\": not a regular file";
  if (haveTarget && st.st_dev == target.st_dev && st.st_ino == target.st_ino) {
    return what + " \"" + path + "\" is also the output file; it would be overwritten";
  }
  return std::nullopt;
}

}  // namespace

void checkInputFiles(const RecordingJob& job, std::size_t maxLines) {
  struct stat target {};
  const bool haveTarget = ::stat(job.target.c_str(), &target) == 0;
  if (haveTarget && S_ISDIR(target.st_mode)) throw RecordingError("Cannot write \"" + job.target + "\": it is a folder");

  std::vector<std::string> problems;
  const std::string total = std::to_string(job.pictures.size());
  for (std::size_t i = 0; i < job.pictures.size(); ++i) {
    if (auto problem = problemWith("Picture " + std::to_string(i + 1) + " of " + total, job.pictures[i], target,
                                   haveTarget)) {
      problems.push_back(std::move(*problem));
    }
  }
  if (!job.soundtrack.empty()) {
    if (auto problem = problemWith("Soundtrack", job.soundtrack, target, haveTarget)) problems.push_back(std::move(*problem));
  }
  if (!problems.empty()) {
    std::string message;
    const std::size_t shown = std::min(problems.size(), std::max<std::size_t>(maxLines, 1));
    for (std::size_t i = 0; i < shown; ++i) message += (i == 0 ? "" : "\n") + problems[i];
    if (shown < problems.size()) {
      message += "\n... and " + std::to_string(problems.size() - shown) + " more";
    }
    throw RecordingError(message);
  }

  const std::string folderName = folderOf(job.target);
  struct stat st {};
  if (::stat(folderName.c_str(), &st) != 0 || (errno = ENOTDIR, !S_ISDIR(st.st_mode)) ||
      ::access(folderName.c_str(), W_OK | X_OK) != 0) {
    throw RecordingError("Cannot write \"" + job.target + "\": folder \"" + folderName + "\": " + std::strerror(errno));
  }
}

}  // namespace moravel::run
