// Writing a recording beside its target under a temporary name and putting it in place only
// when it is done, so that a failed or abandoned recording never costs the file that was
// there before.
#pragma once

#include <optional>
#include <string>

#include "job/run/file_hold.h"

namespace moravel::run {

// The temporary name a process gives a recording into the file targetName (a file name, no
// folder): "." + stem + "." + pid + ".part" + extension (".clip.4711.part.avi").
std::string partialFileName(const std::string& targetName, long pid);

struct PartialName {
  std::string targetName;
  long pid = 0;
};
// The target and process of a name partialFileName makes; nothing for any other name.
std::optional<PartialName> parsePartialFileName(const std::string& fileName);

class PartialTarget {
 public:
  // Creates the temporary file in the target's folder and holds it locked until it is
  // committed or removed, so that no other recording takes it for a leftover. Throws
  // RecordingError naming the target when it cannot be created.
  explicit PartialTarget(std::string target);
  // Removes the temporary file unless it was committed.
  ~PartialTarget();
  PartialTarget(const PartialTarget&) = delete;
  PartialTarget& operator=(const PartialTarget&) = delete;

  const std::string& target() const { return target_; }
  const std::string& path() const { return partial_; }
  // Locks the temporary file again after the writer replaced it by a new one.
  void hold() { hold_.hold(partial_); }
  // Renames the temporary file over the target. Throws RecordingError naming the target.
  void commit();
  // text with every mention of the temporary name replaced by the target's name.
  std::string disguise(std::string text) const;

 private:
  std::string target_;
  std::string partial_;
  FileHold hold_;
  bool committed_ = false;
};

}  // namespace moravel::run
