// Files that recordings killed before they could clean up (SIGKILL, power loss) left in a
// folder: their temporary files and scratch files. A live recording holds its files locked
// (flock), so a file whose lock can be taken has no recording behind it any more.
#pragma once

#include <string>
#include <vector>

namespace moravel::run {

// Removes from folder the temporary files of recordings (parseTemporaryFileName) that no
// one holds locked, whatever process their names give (a crashed recorder's id may belong to
// another process by now). Anything else, and everything of another
// user, stays. Never throws; returns the paths removed.
std::vector<std::string> removeLeftovers(const std::string& folder) noexcept;

}  // namespace moravel::run
