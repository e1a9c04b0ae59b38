// Whether the desktop has a program that opens a local file or folder: the default
// application the XDG MIME associations (mimeapps.list and the installed .desktop entries)
// name for its content type, as GIO and xdg-open find it.
#pragma once

#include <QString>

namespace moravel {

// False when path does not exist or nothing on the desktop is registered for its kind.
bool hasDefaultProgram(const QString& path);

}  // namespace moravel
