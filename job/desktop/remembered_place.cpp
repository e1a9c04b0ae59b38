/*
 * Keeps the main window's geometry as one byte blob under "window/geometry", in the same INI file
 * as the remembered folders.
 */
#include "job/desktop/remembered_place.h"

#include <QByteArray>
#include <QSettings>
#include <QWidget>

namespace moravel {

namespace {

// ~/.config/moravel/moravel.conf, as for the remembered folders.
QSettings settings() {
  return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("moravel"), QStringLiteral("moravel"));
}

constexpr char kKey[] = "window/geometry";

}  // namespace

bool RememberedPlace::restore(QWidget& window) {
  const QByteArray geometry = settings().value(QLatin1String(kKey)).toByteArray();
  // An empty value means nothing was saved yet; restoreGeometry returns false for a blob it cannot
  // read.
  return !geometry.isEmpty() && window.restoreGeometry(geometry);
}

void RememberedPlace::remember(const QWidget& window) {
  QSettings store = settings();
  store.setValue(QLatin1String(kKey), window.saveGeometry());
}

}  // namespace moravel
