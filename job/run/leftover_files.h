// Files that recordings killed before they could clean up (SIGKILL, power loss) left in a
// folder: their temporary files and scratch files. A live recording holds its files locked
// (FileHold), so a file whose lock can be taken has no recording behind it any more.
#pragma once

#include <string>
#include <vector>

namespace moravel::run {

// Removes from folder the temporary files named as partialFileName names them whose
// process is gone and which no one holds, and beside each the scratch file of its target
// (scratchNameFor) when no one holds it and it is still an AVI file our writer never
// finished. Anything else, and everything of another user, stays. Never throws; returns
// the paths removed.
std::vector<std::string> removeLeftovers(const std::string& folder) noexcept;

}  // namespace moravel::run
