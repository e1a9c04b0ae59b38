/*
 * Builds the fixed-layout About dialog and runs its endless cross-fade. The hidden Button1 starts
 * Timer1. Each tick moves the hidden ScrollBar1 one step, and its valueChanged redraws Image3 as
 * the blend of Image1_ and Image2_ at that position. The scroll bar is the only fade state, and it
 * is kept between showings because closing hides the dialog through done() rather than destroying
 * it. Every handler runs through guarded() with the desktop, so a failure inside one is reported
 * there.
 */
#include "shell/about_form.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>

#include "job/desktop/desktop.h"
#include "job/desktop/messages.h"
#include "job/pages/design_fonts.h"
#include "shell/artwork.h"
#include "shell/cross_fade.h"
#include "shell/form_parts.h"

namespace moravel {

namespace {

// Both pictures are rendered at this size as 24-bit bitmaps; crossFade throws unless they match in
// size and format.
constexpr QSize kPictureSize{233, 153};
// One fade step per tick, so a pass from position 0 to 100 takes 100 ticks, 5 seconds.
constexpr int kFadeStepMs = 50;
constexpr int kFadeOutMs = 1000;

// Labels get a translucent background so the group box shows behind the text.
QLabel* label(QWidget* parent, const char* name, const QString& text, const QRect& place, int pixelSize) {
  auto* item = new QLabel(text, parent);
  item->setObjectName(QString::fromLatin1(name));
  item->setGeometry(place);
  item->setFont(designFont(DesignFamily::PalatinoLinotype, pixelSize));
  item->setAttribute(Qt::WA_TranslucentBackground);
  return item;
}

}  // namespace

TForm1::TForm1(Desktop& desktop, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      desktop_(desktop),
      Image1_(artworkBitmap24(QStringLiteral("about_day"), kPictureSize)),
      Image2_(artworkBitmap24(QStringLiteral("about_dusk"), kPictureSize)),
      Image3_(new QLabel(this)),
      ScrollBar1_(new QScrollBar(Qt::Horizontal, this)),
      Timer1_(new QTimer(this)),
      Button1_(new QPushButton(QStringLiteral("Button1"), this)) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(tr("О программе Moravel"));
  setWindowIcon(programIcon());
  // The parts are placed on a fixed grid: the group box ends at y 343 and the status bar fills 345
  // to 364.
  setFixedSize(236, 364);
  setFont(designFont(DesignFamily::MsSansSerif, 11));

  bevel(this, "Bevel1", {0, 0, 233, 153}, QFrame::Box);
  Image3_->setObjectName(QStringLiteral("Image3"));
  // The display sits one pixel in from the left, inside the Bevel1 frame drawn over the same area.
  Image3_->setGeometry(1, 0, kPictureSize.width(), kPictureSize.height());
  buildInformation();

  auto* status = new QStatusBar(this);
  status->setObjectName(QStringLiteral("StatusBar1"));
  status->setGeometry(0, 345, 236, 19);
  status->setSizeGripEnabled(false);
  auto* panel = new QLabel(status);
  panel->setFixedWidth(50);
  status->addWidget(panel);

  ScrollBar1_->setObjectName(QStringLiteral("ScrollBar1"));
  ScrollBar1_->setRange(0, 100);
  // The value is already 0 and the signal is connected only afterwards, so nothing is drawn here;
  // the display stays empty until the first timer tick moves the position to 1.
  ScrollBar1_->setValue(0);
  ScrollBar1_->hide();
  Timer1_->setObjectName(QStringLiteral("Timer1"));
  Timer1_->setInterval(kFadeStepMs);
  Button1_->setObjectName(QStringLiteral("Button1"));
  Button1_->hide();

  connect(ScrollBar1_, &QScrollBar::valueChanged, this,
          [this] { guarded(desktop_, this, [this] { ScrollBar1Change(); }); });
  connect(Timer1_, &QTimer::timeout, this, [this] { guarded(desktop_, this, [this] { Timer1Timer(); }); });
  connect(Button1_, &QPushButton::clicked, this, [this] { guarded(desktop_, this, [this] { Button1Click(); }); });
}

void TForm1::buildInformation() {
  auto* box = new QGroupBox(tr("Информация о программе"), this);
  box->setObjectName(QStringLiteral("GroupBox1"));
  box->setGeometry(3, 152, 230, 191);
  pictureBox(box, "Image4", artworkPixmap(QStringLiteral("moravel"), {32, 32}), {3, 16, 41, 33});
  pictureBox(box, "Image5", artworkPixmap(QStringLiteral("folder_film"), {32, 32}), {16, 24, 41, 33});
  label(box, "Label1", tr("Программа - Moravel"), {51, 13, 160, 20}, 15);
  label(box, "Label5", tr("Версия %1, 2026 год").arg(QStringLiteral(MORAVEL_VERSION)),
        {49, 31, 174, 20}, 15);
  label(box, "Label3", tr("Картинки и звук - в видео"), {20, 49, 193, 20}, 15);
  bevel(box, "Bevel2", {3, 72, 225, 3}, QFrame::HLine);
  label(box, "Label2", tr("Мы благодарим:"), {15, 75, 196, 18}, 13);

  auto* memo = new QPlainTextEdit(box);
  memo->setObjectName(QStringLiteral("Memo1"));
  memo->setGeometry(8, 96, 215, 49);
  memo->setReadOnly(true);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo->setPlainText(tr("Qt - за окна и рисование\n"
                        "libjpeg-turbo - за чтение JPEG\n"
                        "FFmpeg - за кодеки видео"));

  bevel(box, "Bevel3", {3, 151, 225, 3}, QFrame::HLine);
  auto* close = new QPushButton(artworkIcon(QStringLiteral("close")), tr("Закрыть"), box);
  close->setObjectName(QStringLiteral("BitBtn2"));
  close->setGeometry(119, 160, 105, 25);
  connect(close, &QPushButton::clicked, this, [this] { guarded(desktop_, this, [this] { BitBtn2Click(); }); });
}

// The timer repeats until FormClose or BitBtn2Click stops it.
void TForm1::Button1Click() { Timer1_->start(); }

void TForm1::Timer1Timer() {
  // A scroll bar stops at its maximum; reaching it wraps to the start, so 100 is drawn and
  // at once replaced by 0.
  ScrollBar1_->setValue(ScrollBar1_->value() + 1);
  if (ScrollBar1_->value() == ScrollBar1_->maximum()) ScrollBar1_->setValue(0);
}

void TForm1::ScrollBar1Change() {
  // Position 0 shows Image2_ alone and 100 shows Image1_ alone.
  Image3_->setPixmap(QPixmap::fromImage(crossFade(Image1_, Image2_, ScrollBar1_->value())));
}

void TForm1::BitBtn2Click() {
  // close() then reaches closeEvent, which runs FormClose as well.
  Timer1_->stop();
  close();
}

void TForm1::FormClose() {
  Timer1_->stop();
  // The fade-out lasts kFadeOutMs, one second.
  desktop_.fadeOutAndHide(*this, kFadeOutMs);
}

void TForm1::closeEvent(QCloseEvent* event) {
  guarded(desktop_, this, [this] { FormClose(); });
  // Hidden, not destroyed: the window and its fade position live on.
  QDialog::done(QDialog::Rejected);
  event->accept();
}

// Escape therefore takes the same close path, with its fade-out, as the close box.
void TForm1::reject() { close(); }

void TForm1::showEvent(QShowEvent* event) {
  // The dialog is re-centred on the primary screen at every showing; with no primary screen it
  // keeps its last place.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
  QDialog::showEvent(event);
}

}  // namespace moravel
