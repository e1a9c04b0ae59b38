// Output files that a caller created beforehand, safely, and hands to the writer by name.
// Creating such a name reuses (and empties) the caller's descriptor instead of making a new
// file, and deleting it leaves it in place. So the writer never deletes a name and makes it
// again: in a folder that others may write to, that gap is where a planted symbolic link
// would turn the recording against another file.
#pragma once

#include <string>

namespace moravel::avi {

// While it lives, path stands for the open file fd (which the reservation duplicates; the
// caller keeps its own descriptor). At most one reservation per path.
class OutputReservation {
 public:
  OutputReservation(std::string path, int fd);
  ~OutputReservation();
  OutputReservation(const OutputReservation&) = delete;
  OutputReservation& operator=(const OutputReservation&) = delete;

 private:
  std::string path_;
};

// True when path is reserved now.
bool isReservedOutput(const std::string& path);
// A new descriptor of the file reserved at path, emptied (when it is a regular file) and at
// its start. -1 with errno 0 when path is not reserved; -1 with errno set when the file
// cannot be emptied.
int takeReservedOutput(const std::string& path);

}  // namespace moravel::avi
