#include "job/pages/settings_page.h"

#include <QCheckBox>

namespace moravel {

namespace {

QCheckBox* hiddenSwitch(QWidget* page, const char* name, const QString& caption, const QRect& place) {
  auto* box = new QCheckBox(caption, page);
  box->setObjectName(QString::fromLatin1(name));
  box->setGeometry(place);
  box->setChecked(true);
  box->hide();
  return box;
}

}  // namespace

SettingsPage::SettingsPage(QWidget* parent)
    : JobPage(QStringLiteral("GroupBox5"), QStringLiteral("Настройки видео"), parent),
      CheckBox1_(hiddenSwitch(this, "CheckBox1", QStringLiteral("Stretch Images"), {264, 192, 121, 17})),
      CheckBox2_(hiddenSwitch(this, "CheckBox2", QStringLiteral("On-the-fly compression"), {32, 192, 217, 17})) {}

}  // namespace moravel
