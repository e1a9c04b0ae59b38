// Deleting a file that is in the way of a new one.
#pragma once

#include <string>

namespace moravel {

// Deletes the file at path when there is one. True when nothing is left at path (also when
// there was nothing); false when something exists there and could not be deleted.
bool removeFileIfPresent(const std::string& path);

}  // namespace moravel
