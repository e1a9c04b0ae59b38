/*
 * Works out the program folder from the executable's path and joins file names onto it to find the
 * help page, falling back to Help.html.
 */
#include "shell/program_folder.h"

#include <QFileInfo>

namespace moravel {

namespace {

QString fileIn(const QString& folder, const QString& name) {
  // The root folder "/" already ends in a separator, so "/" with "Help.html" gives "/Help.html",
  // not "//Help.html".
  return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

}  // namespace

QString programFolderOf(const QString& executablePath) {
  const qsizetype separator = executablePath.lastIndexOf(u'/');
  if (separator < 0) return QString();
  if (separator == 0) return QStringLiteral("/");
  return executablePath.left(separator);
}

QString helpFileIn(const QString& programFolder, Language language) {
  if (language == Language::English) {
    const QString english = fileIn(programFolder, QStringLiteral("Help.en.html"));
    if (QFileInfo(english).isFile()) return english;
  }
  return fileIn(programFolder, QStringLiteral("Help.html"));
}

}  // namespace moravel
