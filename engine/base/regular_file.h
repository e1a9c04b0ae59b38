// Opening an input file so that what was opened, not what the name showed a moment earlier,
// is checked: opened without blocking (a FIFO or device put at the name cannot stall the
// open), refused unless the descriptor is a regular file, then switched to blocking reads.
#pragma once

#include <cstdint>
#include <string>

#include "engine/base/file_descriptor.h"

namespace moravel {

struct RegularFile {
  FileDescriptor fd{-1};
  std::uint64_t size = 0;
  int error = 0;            // errno of a failed open or check; 0 when opened
  bool notRegular = false;  // it opened, but is a FIFO, device, socket or folder
  // Why it could not be opened, for messages: the system's reason or "not a regular file".
  std::string reason() const;
};

RegularFile openRegularFile(const std::string& path);

}  // namespace moravel
