/*
 * Sorts the command line's files into one project, pictures and ignored names, each made absolute
 * first.
 */
#include "shell/start_request.h"

#include <QFileInfo>

namespace moravel {

StartRequest startRequestFrom(const QStringList& files) {
  StartRequest request;
  QStringList pictures;
  for (const QString& file : files) {
    if (file.isEmpty()) continue;
    const QString path = QFileInfo(file).absoluteFilePath();
    if (path.endsWith(QStringLiteral(".mrv"), Qt::CaseInsensitive)) {
      if (request.project.isEmpty()) {
        request.project = path;
      } else {
        request.ignored.append(path);
      }
    } else {
      pictures.append(path);
    }
  }
  // Pictures wait in their own list so that a project anywhere on the line wins: "a.jpg p.mrv"
  // opens p.mrv and ignores a.jpg.
  if (request.project.isEmpty()) {
    request.pictures = pictures;
  } else {
    request.ignored += pictures;
  }
  return request;
}

}  // namespace moravel
