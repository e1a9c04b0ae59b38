// Creating and removing files in folders that other users may write to. Every file is made
// new with O_CREAT|O_EXCL|O_NOFOLLOW, so nothing planted at its name (a symbolic link, a
// hard link, a FIFO) is ever opened, followed or truncated; the caller keeps using the
// descriptor it got and never opens the name again.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <string>

#include "engine/base/file_descriptor.h"

namespace moravel {

// count random lower-case letters from the system's random source.
std::string randomLetters(std::size_t count);

// Creates a new file at nameFor(token) for a fresh random token each attempt, opened for
// reading and writing; a name that is taken is skipped for another. Returns the descriptor
// (-1 on failure, with errno set) and sets path to the name made.
int createUniqueFile(const std::function<std::string(const std::string& token)>& nameFor, mode_t mode,
                     std::string& path);

// Gives the file open at fd the permission bits of old, and its group where the system
// allows it. Returns 0 or the errno of the failed chmod.
int takeOverPermissions(int fd, const struct stat& old);

// Deletes path only while it still names the file open at fd, so that a file someone put
// in its place stays.
bool unlinkIfSame(const std::string& path, int fd);

// A file name cut to at most maxBytes bytes without splitting a UTF-8 character.
std::string cutName(const std::string& name, std::size_t maxBytes);

}  // namespace moravel
