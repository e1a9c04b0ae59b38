/*
 * Checks a job's inputs before any recording work starts. Each picture, then the soundtrack, first
 * gets file checks in problemWith: it must be readable, be a regular file and not be the output
 * file. Only if those pass does it get content checks. Every failure is collected, and they are
 * thrown together as one RecordingError. The target's folder is checked only after all inputs
 * pass.
 */
#include "job/run/input_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "engine/avi/avi_reader.h"
#include "engine/base/engine_error.h"
#include "engine/composer/audio_file_messages.h"
#include "engine/composer/avi_composer.h"
#include "engine/picture/picture.h"
#include "job/run/recording_run.h"

namespace moravel::run {

namespace {

// What is wrong with one input file, or nothing.
std::optional<std::string> problemWith(const std::string& what, const std::string& path, const struct stat& target,
                                       bool haveTarget) {
  struct stat st {};
  // errno comes from whichever of stat or access failed.
  if (::stat(path.c_str(), &st) != 0 || ::access(path.c_str(), R_OK) != 0) {
    return what + " \"" + path + "\": " + std::strerror(errno);
  }
  if (!S_ISREG(st.st_mode)) return what + " \"" + path + "\": not a regular file";
  // Comparing device and inode catches any other path that names the output, such as a link or a
  // relative spelling.
  if (haveTarget && st.st_dev == target.st_dev && st.st_ino == target.st_ino) {
    return what + " \"" + path + "\" is also the output file; it would be overwritten";
  }
  return std::nullopt;
}

// What the first bytes of a picture that can be opened show to be wrong, as loading it would say.
std::optional<std::string> pictureContentProblem(const std::string& where, const std::string& path) {
  try {
    Picture::checkFile(path);
  } catch (const EngineError& e) {
    // Only EngineError becomes a problem line; other exceptions leave checkInputFiles.
    return where + ": " + oneLine(e.what());
  }
  return std::nullopt;
}

bool hasSoundExtension(const std::string& path) {
  // With no slash, find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is used.
  const std::string name = path.substr(path.find_last_of('/') + 1);
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string::npos) return false;
  std::string extension = name.substr(dot);
  // Only ASCII letters are lowered; the extension is compared with its dot.
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  for (const std::string& known : soundtrackExtensions()) {
    if (extension == known) return true;
  }
  return false;
}

// A soundtrack of a kind we do not read, or whose sound does not open (compressed sound is
// not decoded to its end here).
std::optional<std::string> soundtrackContentProblem(const std::string& path) {
  if (!hasSoundExtension(path)) {
    std::string list;
    for (const std::string& known : soundtrackExtensions()) list += (list.empty() ? "" : ", ") + known;
    return "Soundtrack \"" + path + "\": soundtracks must be " + list + " files";
  }
  // The extension test runs first, so only files of a known kind are probed.
  const avi::HRESULT result = avi::probeMediaForReading(path);
  if (result == avi::AVIERR_OK) return std::nullopt;
  // A decoder's reason, when one was recorded, is reported in preference to the generic failure
  // text.
  if (!avi::lastAudioDecodeReason().empty()) return undecodableSoundtrackText(path, avi::lastAudioDecodeReason());
  return "Soundtrack \"" + path + "\": " + audioFileFailureText(result);
}

}  // namespace

void checkInputFiles(const RecordingJob& job, std::size_t maxLines) {
  struct stat target {};
  // A missing target is fine; the same-file test is then skipped.
  const bool haveTarget = ::stat(job.target.c_str(), &target) == 0;
  // A folder as target is fatal at once, before any input is looked at.
  if (haveTarget && S_ISDIR(target.st_mode)) throw RecordingError("Cannot write \"" + job.target + "\": it is a folder");

  std::vector<std::string> problems;
  const std::string total = std::to_string(job.pictures.size());
  for (std::size_t i = 0; i < job.pictures.size(); ++i) {
    const std::string where = "Picture " + std::to_string(i + 1) + " of " + total;
    auto problem = problemWith(where, job.pictures[i], target, haveTarget);
    // Content is checked only for a file that passed the file checks.
    if (!problem) problem = pictureContentProblem(where, job.pictures[i]);
    if (problem) problems.push_back(std::move(*problem));
  }
  if (!job.soundtrack.empty()) {
    auto problem = problemWith("Soundtrack", job.soundtrack, target, haveTarget);
    if (!problem) problem = soundtrackContentProblem(job.soundtrack);
    if (problem) problems.push_back(std::move(*problem));
  }
  if (!problems.empty()) {
    std::string message;
    // Even maxLines = 0 shows one line. With 25 problems and maxLines 20, 20 lines are shown
    // followed by "... and 5 more".
    const std::size_t shown = std::min(problems.size(), std::max<std::size_t>(maxLines, 1));
    for (std::size_t i = 0; i < shown; ++i) message += (i == 0 ? "" : "\n") + problems[i];
    if (shown < problems.size()) {
      message += "\n... and " + std::to_string(problems.size() - shown) + " more";
    }
    throw RecordingError(message);
  }

  // A folder that is not there is named; one we may not write into (read-only disk, no
  // rights) makes the target one that cannot be created.
  const std::string folderName = folderOf(job.target);
  struct stat st {};
  // The comma sets errno to ENOTDIR only when stat succeeded, so the message carries either stat's
  // error or "not a directory".
  if (::stat(folderName.c_str(), &st) != 0 || (errno = ENOTDIR, !S_ISDIR(st.st_mode))) {
    throw RecordingError("Cannot create \"" + job.target + "\": folder \"" + folderName + "\": " + std::strerror(errno));
  }
  // Creating an entry needs both write and search permission on the folder.
  if (::access(folderName.c_str(), W_OK | X_OK) != 0) {
    throw RecordingError("Cannot create \"" + job.target + "\": " + std::strerror(errno));
  }
}

}  // namespace moravel::run
