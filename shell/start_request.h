// What the program is asked to open when it starts, from the files on its command line (as a
// file manager passes them): a project, or pictures for the list.
#pragma once

#include <QString>
#include <QStringList>

namespace moravel {

struct StartRequest {
  QString project;      // a project to open; empty for none
  QStringList pictures; // pictures for the list, in the order given
  QStringList ignored;  // further projects: only the first one opens
};

// The first ".mrv" file (any letter case) is the project; the other files are pictures when
// there is no project. Relative names are taken from the current folder.
StartRequest startRequestFrom(const QStringList& files);

}  // namespace moravel
