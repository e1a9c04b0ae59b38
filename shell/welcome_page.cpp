#include "shell/welcome_page.h"

#include <QLabel>
#include <QToolButton>

#include "job/pages/design_fonts.h"
#include "shell/artwork.h"
#include "shell/form_parts.h"

namespace moravel {

namespace {

QLabel* text(QWidget* parent, const char* name, const QString& content, QPoint at, int pixelSize) {
  auto* item = new QLabel(content, parent);
  item->setObjectName(QString::fromLatin1(name));
  item->setFont(designFont(DesignFamily::Georgia, pixelSize));
  item->setAttribute(Qt::WA_TranslucentBackground);
  item->move(at);
  item->adjustSize();  // sized to its text
  return item;
}

}  // namespace

WelcomePage::WelcomePage(QWidget* parent) : QGroupBox(parent) {
  setObjectName(QStringLiteral("GroupBox1"));
  setGeometry(256, 3, 505, 245);

  pictureBox(this, "Image1", artworkPixmap(QStringLiteral("moravel"), {32, 32}), {8, 8, 41, 33});
  pictureBox(this, "Image2", artworkPixmap(QStringLiteral("folder_film"), {32, 32}), {32, 16, 41, 33});
  //: The first of two lines of one sentence; the next line goes on where this one breaks off.
  text(this, "Label14", tr("Moravel - это простая программа, которая поможет вам соз-"), {64, 16}, 16);
  //: The second line of the sentence begun in the line above.
  text(this, "Label15", tr("дать видео файл из картинок различного формата."), {75, 35}, 16);
  text(this, "Label16", tr("Мастер поможет вам быстро создать видео файл"), {83, 53}, 13);
  // The big round button starts the wizard at its first step.
  startButton_ = new QToolButton(this);
  startButton_->setObjectName(QStringLiteral("Image3"));
  startButton_->setGeometry(376, 64, 129, 129);
  startButton_->setAutoRaise(true);
  startButton_->setCursor(Qt::PointingHandCursor);
  startButton_->setFocusPolicy(Qt::NoFocus);
  startButton_->setIcon(QIcon(artworkPixmap(QStringLiteral("glossy_orb"), {128, 128})));
  startButton_->setIconSize({128, 128});
  startButton_->setAccessibleName(tr("Мастер создания видео"));

  auto* wizard = new QGroupBox(tr("Мастер создания видео"), this);
  wizard->setObjectName(QStringLiteral("GroupBox2"));
  wizard->setGeometry(8, 80, 361, 81);
  wizard->setFont(designFont(DesignFamily::Georgia, 12));
  bevel(wizard, "Bevel1", {8, 16, 345, 55}, QFrame::Box);

  // Each button is named after the page it opens, for assistive tools.
  const struct {
    int left;
    const char* picture;
    const char* name;
  } buttons[kWizardButtons] = {{16, "folder_magnifier", QT_TR_NOOP("Выбор картинок")},
                               {83, "sheet_note", QT_TR_NOOP("Выбор аудио")},
                               {149, "sheet_tick_pen", QT_TR_NOOP("Настройки видео")},
                               {215, "disc_slice", QT_TR_NOOP("Запись")},
                               {281, "camera_front", QT_TR_NOOP("Просмотр")}};
  for (int i = 0; i < kWizardButtons; ++i) {
    auto* button = new QToolButton(wizard);
    button->setObjectName(QStringLiteral("SpeedButton%1").arg(i + 1));
    button->setGeometry(buttons[i].left, 24, 65, 41);
    button->setAutoRaise(true);  // the border shows only while the pointer is over it
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIcon(artworkIcon(QString::fromLatin1(buttons[i].picture)));
    button->setIconSize({32, 32});
    button->setAccessibleName(tr(buttons[i].name));
    buttons_[i] = button;
  }

  bevel(this, "Bevel2", {1, 168, 395, 3}, QFrame::HLine);
}

}  // namespace moravel
