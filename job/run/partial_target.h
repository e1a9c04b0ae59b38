// Writing a recording beside its target under a temporary name and putting it in place only
// when it is done, so that a failed or abandoned recording never costs the file that was
// there before. The temporary files are made new under unpredictable names and written
// only through the descriptors made with them.
#pragma once

#include <optional>
#include <string>

#include "engine/avi/reserved_outputs.h"
#include "engine/base/file_descriptor.h"

namespace moravel::run {

// What a temporary file of a recording is for.
enum class TemporaryRole {
  Part,     // the video while it is written: ".clip.4711.qwertyuiop.part.avi"
  Scratch,  // the scratch file of the save step: ".clip.4711.qwertyuiop.scratch.avi"
};

// The temporary name a process gives a file of the recording into targetName (a file name,
// no folder): "." + stem + "." + pid + "." + token + mark + extension, the stem shortened so
// that the whole name fits a file system's 255 bytes. token is ten lower-case letters.
std::string temporaryFileName(const std::string& targetName, long pid, const std::string& token, TemporaryRole role);

struct TemporaryName {
  long pid = 0;
  TemporaryRole role = TemporaryRole::Part;
};
// The process and role of a name temporaryFileName makes (and of ".clip.4711.part.avi", as
// earlier versions named the video); nothing for any other name.
std::optional<TemporaryName> parseTemporaryFileName(const std::string& fileName);

// A temporary file made new in a folder under an unpredictable name, locked (flock) for as
// long as it lives so that no other recording takes it for a leftover, and reserved for the
// writer, which writes it through this descriptor instead of making the name anew. Removed
// when it goes, unless it was kept.
class TemporaryFile {
 public:
  // Throws RecordingError naming `shownAs` when no such file can be made.
  TemporaryFile(const std::string& folder, const std::string& targetName, TemporaryRole role,
                const std::string& shownAs);
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  const std::string& path() const { return path_; }
  int descriptor() const { return fd_.get(); }
  // The file stays when this goes (it has been renamed into place).
  void keep() { kept_ = true; }

 private:
  std::string path_;
  FileDescriptor fd_;
  std::optional<avi::OutputReservation> reservation_;
  bool kept_ = false;
};

class PartialTarget {
 public:
  // Creates the temporary file in the target's folder. Throws RecordingError naming the
  // target when it cannot be created.
  explicit PartialTarget(std::string target);

  const std::string& target() const { return target_; }
  const std::string& path() const { return file_.path(); }
  // Renames the temporary file over the target, which keeps the permissions (and group)
  // of a file it replaces. Throws RecordingError naming the target.
  void commit();
  // text with every mention of the temporary name replaced by the target's name.
  std::string disguise(std::string text) const;

 private:
  std::string target_;
  TemporaryFile file_;
};

}  // namespace moravel::run
