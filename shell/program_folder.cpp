#include "shell/program_folder.h"

namespace moravel {

QString programFolderOf(const QString& executablePath) {
  const qsizetype separator = executablePath.lastIndexOf(u'/');
  if (separator < 0) return QString();
  if (separator == 0) return QStringLiteral("/");
  return executablePath.left(separator);
}

QString helpFileIn(const QString& programFolder) {
  const QString name = QStringLiteral("Help.html");
  return programFolder.endsWith(u'/') ? programFolder + name : programFolder + u'/' + name;
}

}  // namespace moravel
