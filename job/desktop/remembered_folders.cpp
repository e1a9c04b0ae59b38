/*
 * Keeps one folder per file kind under "folders/<kind>" in the user's INI settings; remember
 * stores the folder of the file given, so /home/a/p.mrv stores /home/a.
 */
#include "job/desktop/remembered_folders.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace moravel {

namespace {

// ~/.config/moravel/moravel.conf, whatever the application object is called.
QSettings settings() {
  return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("moravel"), QStringLiteral("moravel"));
}

QString keyFor(const QString& kind) { return QStringLiteral("folders/") + kind; }

}  // namespace

QString RememberedFolders::folderFor(const QString& kind) {
  const QString folder = settings().value(keyFor(kind)).toString();
  // A remembered folder that has since been removed falls back to the home folder.
  if (!folder.isEmpty() && QFileInfo(folder).isDir()) return folder;
  return QDir::homePath();
}

void RememberedFolders::remember(const QString& kind, const QString& file) {
  if (kind.isEmpty() || file.isEmpty()) return;
  QSettings store = settings();
  store.setValue(keyFor(kind), QFileInfo(file).absolutePath());
}

}  // namespace moravel
