// Writing a recording beside its target under a temporary name and putting it in place only
// when it is done, so that a failed or abandoned recording never costs the file that was
// there before.
#pragma once

#include <string>

namespace moravel::run {

class PartialTarget {
 public:
  // Names a temporary file in the target's folder (nothing is created yet).
  explicit PartialTarget(std::string target);
  // Removes the temporary file unless it was committed.
  ~PartialTarget();
  PartialTarget(const PartialTarget&) = delete;
  PartialTarget& operator=(const PartialTarget&) = delete;

  const std::string& target() const { return target_; }
  const std::string& path() const { return partial_; }
  // Renames the temporary file over the target. Throws RecordingError naming the target.
  void commit();
  // text with every mention of the temporary name replaced by the target's name.
  std::string disguise(std::string text) const;

 private:
  std::string target_;
  std::string partial_;
  bool committed_ = false;
};

}  // namespace moravel::run
