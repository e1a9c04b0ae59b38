#include "job/run/input_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "job/run/recording_run.h"

namespace moravel::run {

namespace {

void checkReadable(const std::string& what, const std::string& path, const struct stat& target, bool haveTarget) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || ::access(path.c_str(), R_OK) != 0) {
    throw RecordingError(what + " \"" + path + "\": " + std::strerror(errno));
  }
  if (!S_ISREG(st.st_mode)) throw RecordingError(what + " \"" + path + "\": not a regular file");
  if (haveTarget && st.st_dev == target.st_dev && st.st_ino == target.st_ino) {
    throw RecordingError(what + " \"" + path + "\" is also the output file; it would be overwritten");
  }
}

}  // namespace

void checkInputFiles(const RecordingJob& job) {
  struct stat target {};
  const bool haveTarget = ::stat(job.target.c_str(), &target) == 0;
  if (haveTarget && S_ISDIR(target.st_mode)) throw RecordingError("Cannot write \"" + job.target + "\": it is a folder");
  for (std::size_t i = 0; i < job.pictures.size(); ++i) {
    checkReadable("Picture " + std::to_string(i + 1) + " of " + std::to_string(job.pictures.size()), job.pictures[i],
                  target, haveTarget);
  }
  if (!job.soundtrack.empty()) checkReadable("Soundtrack", job.soundtrack, target, haveTarget);

  const std::filesystem::path folder = std::filesystem::path(job.target).parent_path();
  const std::string folderName = folder.empty() ? "." : folder.string();
  struct stat st {};
  if (::stat(folderName.c_str(), &st) != 0 || (errno = ENOTDIR, !S_ISDIR(st.st_mode)) ||
      ::access(folderName.c_str(), W_OK | X_OK) != 0) {
    throw RecordingError("Cannot write \"" + job.target + "\": folder \"" + folderName + "\": " + std::strerror(errno));
  }
}

}  // namespace moravel::run
