/*
 * Builds the soundtrack page at fixed design positions and keeps the path edit and the job's
 * soundtrack in step: each change of the edit's text writes the job, sets the tooltip and clears
 * the shown length. Choosing a file opens it in the preview player and shows its length. Clearing
 * empties the path and closes the player. Timer3, once started elsewhere, reopens the player on
 * the path a single time. Button and timer handlers run through handle.
 */
#include "job/pages/audio_page.h"

#include "engine/composer/avi_composer.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "job/desktop/messages.h"
#include "job/pages/duration_text.h"
#include "job/pages/wav_preview_player.h"

namespace moravel {

namespace {

// The page's grid: a margin on both sides and the rows below the caption.
constexpr int kLeft = 16;
// kRight is the last pixel column of the grid, so a control ending at kRight spans kRight - left +
// 1 pixels; "Очистить" starts at 489 - 89 + 1 = 401 and its right() is 489.
constexpr int kRight = 489;
constexpr int kButtonWidth = 89;
constexpr int kButtonHeight = 25;

template <class Control>
Control* named(Control* control, const char* name) {
  control->setObjectName(QString::fromLatin1(name));
  return control;
}

QLabel* label(QWidget* page, const char* name, const QString& text, const QPoint& at) {
  auto* label = named(new QLabel(text, page), name);
  label->move(at);
  label->resize(label->sizeHint().width(), 17);
  label->setAccessibleName(text.trimmed());
  return label;
}

QPushButton* button(QWidget* page, const char* name, const QString& caption, const QRect& place) {
  auto* button = named(new QPushButton(caption, page), name);
  button->setGeometry(place);
  button->setAccessibleName(caption);
  return button;
}

}  // namespace

// Button2_'s place is taken from Label1_'s measured width, which works only because Label1_ is
// declared, and so constructed, before Button2_.
AudioPage::AudioPage(QWidget* parent, Desktop& desktop, run::RecordingPlan& job)
    : JobPage(QStringLiteral("GroupBox4"), tr("Выбор аудио файла"), desktop, parent),
      job_(job),
      Label1_(label(this, "Label1", tr("Музыкальное сопровождение: "), {kLeft, 38})),
      Button2_(button(this, "Button2", tr("Выбрать"),
                      {Label1_->geometry().right() + 12, 34, kButtonWidth, kButtonHeight})),
      Label21_(label(this, "Label21", tr("Путь к файлу:"), {kLeft, 80})),
      pathedit_(named(new QLineEdit(this), "pathedit")),
      MediaPlayer1_(new WavPreviewPlayer(this)),
      Button8_(button(this, "Button8", tr("Очистить"),
                      {kRight - kButtonWidth + 1, 108, kButtonWidth, kButtonHeight})),
      length_(named(new QLabel(this), "SoundtrackLength")),
      Timer3_(new QTimer(this)) {
  const int pathLeft = Label21_->geometry().right() + 8;
  pathedit_->setGeometry(pathLeft, 77, kRight - pathLeft + 1, 23);
  pathedit_->setReadOnly(true);
  pathedit_->setAccessibleName(tr("Путь к файлу"));
  Label21_->setBuddy(pathedit_);
  // A long path shows its end, the file's name; the whole path is in the tooltip.
  connect(pathedit_, &QLineEdit::textChanged, pathedit_, &QLineEdit::setToolTip);
  // Any setText on the edit, from showJob, setSoundtrackPath or a chosen file, updates the job
  // this way; an empty edit empties the soundtrack.
  connect(pathedit_, &QLineEdit::textChanged, this, [this](const QString& path) { job_.job.soundtrack = path.toStdString(); });
  // The length goes under the path's start, left of "Очистить"; a new path has none yet.
  length_->setGeometry(pathLeft, 112, kRight - kButtonWidth - 8 - pathLeft, 17);
  length_->setAccessibleName(tr("Длина звука"));
  // The handlers call showLength after setText, so this clear comes first and the newly shown
  // length stays.
  connect(pathedit_, &QLineEdit::textChanged, length_, &QLabel::clear);
  showJob();

  auto* bevel = named(new QFrame(this), "Bevel3");
  bevel->setFrameShape(QFrame::HLine);
  bevel->setFrameShadow(QFrame::Sunken);
  bevel->setGeometry(8, 148, width() - 16, 2);
  bevel->setAccessibleName(tr("Разделитель"));

  MediaPlayer1_->setGeometry(kLeft, 162, MediaPlayer1_->sizeHint().width(), MediaPlayer1_->sizeHint().height());

  // A wider window gives the path the room; "Очистить" stays at its end.
  anchor(pathedit_, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge);
  anchor(bevel, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge);
  anchor(Button8_, Qt::RightEdge | Qt::TopEdge);
  anchor(length_, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge);

  Timer3_->setObjectName(QStringLiteral("Timer3"));
  // An interval of 1 ms makes the reopen run on the first pass of the event loop after the timer
  // is started.
  Timer3_->setInterval(1);

  connect(Button2_, &QPushButton::clicked, this, [this] { handle([this] { Button2Click(); }); });
  connect(Button8_, &QPushButton::clicked, this, [this] { handle([this] { Button8Click(); }); });
  connect(Timer3_, &QTimer::timeout, this, [this] { handle([this] { Timer3Timer(); }); });
  connect(MediaPlayer1_, &WavPreviewPlayer::refused, this, [this](const QString& message) {
    handle([this, &message] { say(this->desktop(), window(), MessageKind::Warning, message); });
  });
  connect(MediaPlayer1_, &WavPreviewPlayer::failed, this,
          [this](const QString& message) { showStandardError(this->desktop(), window(), message); });
}

void AudioPage::Button2Click() {
  FileDialogRequest request;
  request.mode = FileDialogRequest::Mode::OpenOne;
  // Every kind of soundtrack first, then WAV files alone.
  QStringList patterns;
  // Each extension gets a leading '*', so an extension ".wav" becomes "*.wav"; the patterns are
  // joined by spaces inside the bracketed group of the first filter.
  for (const std::string& extension : soundtrackExtensions()) patterns.append(u'*' + QString::fromStdString(extension));
  request.filters = QStringList{tr("Звуковые файлы") + QStringLiteral(" (") + patterns.join(u' ') + u')',
                                QStringLiteral("Wave Files (*.wav)")};
  request.folderKind = QStringLiteral("soundtrack");
  request.mustExist = true;
  const QStringList chosen = desktop().chooseFiles(window(), request);
  // A cancelled dialog returns an empty list and leaves the path and the player as they were.
  if (chosen.isEmpty()) return;
  pathedit_->setText(chosen.first());
  MediaPlayer1_->close();
  // A file that cannot be opened stays chosen: the job names it, and the failure is shown.
  MediaPlayer1_->open(chosen.first());
  showLength();
}

void AudioPage::showLength() {
  const std::int64_t ms = MediaPlayer1_->lengthMs();
  // A negative length shows no text; 125000 ms, for example, shows as "Длина: 2:05".
  length_->setText(ms < 0 ? QString() : tr("Длина: %1").arg(durationText(ms)));
}

void AudioPage::Button8Click() {
  // Clearing the edit also empties the job's soundtrack and the length label through the
  // textChanged connections.
  pathedit_->clear();
  MediaPlayer1_->close();
}

void AudioPage::Timer3Timer() {
  // With no path set, the timer keeps running and tries again at every tick.
  if (pathedit_->text().isEmpty()) return;
  MediaPlayer1_->close();
  // Stopped before opening, so a file that cannot be opened is reported once, not at every tick.
  Timer3_->stop();
  MediaPlayer1_->open(pathedit_->text());
  showLength();
}

QString AudioPage::soundtrackPath() const { return QString::fromStdString(job_.job.soundtrack); }

void AudioPage::setSoundtrackPath(const QString& path) {
  job_.job.soundtrack = path.toStdString();
  // The edit's textChanged then writes the same path to the job again and clears the length; the
  // player keeps what it had open.
  pathedit_->setText(path);
}

void AudioPage::showJob() { pathedit_->setText(QString::fromStdString(job_.job.soundtrack)); }

void AudioPage::closePlayer() { MediaPlayer1_->close(); }

void AudioPage::setCommandsLocked(bool locked) {
  Button2_->setEnabled(!locked);
  Button8_->setEnabled(!locked);
}

}  // namespace moravel
