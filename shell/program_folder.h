// The folder that holds the program's own executable file.
#pragma once

#include <QString>

#include "shell/language.h"

namespace moravel {

// The file's full name without its last separator and file name; a file in the root folder
// keeps the separator ("/moravel" gives "/", "/opt/moravel/moravel" gives "/opt/moravel").
QString programFolderOf(const QString& executablePath);

// The help file's full name within a program folder: Help.html, the Russian page. In English
// it is Help.en.html when that file is there, and Help.html otherwise.
QString helpFileIn(const QString& programFolder, Language language = Language::Russian);

}  // namespace moravel
