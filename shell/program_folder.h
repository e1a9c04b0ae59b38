// The folder that holds the program's own executable file.
#pragma once

#include <QString>

namespace moravel {

// The file's full name without its last separator and file name; a file in the root folder
// keeps the separator ("/moravel" gives "/", "/opt/moravel/moravel" gives "/opt/moravel").
QString programFolderOf(const QString& executablePath);

// The help file's full name within a program folder.
QString helpFileIn(const QString& programFolder);

}  // namespace moravel
