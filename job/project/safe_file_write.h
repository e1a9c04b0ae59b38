// Replacing a file's content so that a crash or a failure at any moment leaves either the
// old content or the new one, never a mixture or nothing.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace moravel::project {

// Writes content to a temporary file in the target's folder, flushes it to disk, gives it
// the old file's permissions (or the usual ones for a new file), then renames it over the
// target and flushes the folder. A symbolic link at path is followed: the file it names is
// replaced. beforeReplace, when set, runs just before the rename. Throws std::runtime_error
// naming the file and the reason; the temporary file is removed on failure.
void replaceFileContent(const std::string& path, std::string_view content,
                        const std::function<void()>& beforeReplace = {});

}  // namespace moravel::project
