// The folder each kind of file dialog last took a file from (pictures, soundtrack, video,
// project), kept between runs in the user's settings, so each dialog opens where its files
// are.
#pragma once

#include <QString>

namespace moravel {

class RememberedFolders {
 public:
  // The folder last remembered for kind; the home folder when there is none or it no longer
  // exists.
  static QString folderFor(const QString& kind);
  // Remembers the folder of file for kind.
  static void remember(const QString& kind, const QString& file);
};

}  // namespace moravel
