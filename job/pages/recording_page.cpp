/*
 * Builds the recording page's controls and runs a recording. The save dialog sets the job's target
 * and scratch file, and may switch the container kind. The record button copies the plan, raises
 * its thread count and hands it, with a RunObserver, to run::recordToTarget. The observer stores
 * the temporary path in temporaryFile_, updates the status line and the bar for each picture, runs
 * pending events and answers stop checks from stopWanted_, which askToStop sets. recording_, the
 * button states and the job-command lock are set before a run; record() restores them on success,
 * and restoreAfterRun() restores them after a stop or an exception.
 */
#include "job/pages/recording_page.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <algorithm>
#include <vector>

#include "engine/composer/avi_composer.h"
#include "engine/container/container_kind.h"
#include "job/desktop/desktop.h"
#include "job/desktop/messages.h"
#include "job/desktop/sleep_inhibitor.h"
#include "job/pages/audio_page.h"
#include "job/run/recording_pace.h"
#include "job/run/target_recording.h"

namespace moravel {

namespace {

// Upper cap for the bar's value once a run finishes; record() takes the smaller of this and the
// bar's maximum, which it sets to the picture count.
constexpr int kDoneBarPosition = 10000;

// Makes a push button owned by parent at a fixed place, with the caption also used as its
// accessible name.
QPushButton* button(QWidget* parent, const char* name, const QString& caption, const QRect& place) {
  auto* control = new QPushButton(caption, parent);
  control->setObjectName(QString::fromLatin1(name));
  control->setAccessibleName(caption);
  control->setGeometry(place);
  return control;
}

// Like button(), but the accessible name is given separately, because a label's text may be empty
// or change; Label11 starts empty and later shows the run status.
QLabel* label(QWidget* parent, const char* name, const QString& text, const QRect& place, const QString& accessible) {
  auto* control = new QLabel(text, parent);
  control->setObjectName(QString::fromLatin1(name));
  control->setAccessibleName(accessible);
  control->setGeometry(place);
  return control;
}

// The save dialog's filter for a kind of file: "Avi-Files (*.avi)", "MP4-Files (*.mp4 *.m4v)".
QString filterOf(const ContainerDescription& kind) {
  // Extensions keep their dot, so a leading "*" turns each into a glob; every extension after the
  // first is set off by a blank.
  QString patterns;
  for (const std::string& extension : kind.extensions) {
    patterns += QLatin1String(patterns.isEmpty() ? "*" : " *") + QString::fromStdString(extension);
  }
  // The AVI kind's display name is fixed here; every other kind uses the name from its
  // description.
  const QString name = kind.kind == ContainerKind::Avi ? QStringLiteral("Avi") : QString::fromStdString(kind.name);
  return name + QLatin1String("-Files (") + patterns + QLatin1Char(')');
}

}  // namespace

// The window's side of a run: the status line and the bar follow every picture, and pending
// events run after each one, so the window stays usable and a stop can be asked for.
class RecordingPage::RunObserver final : public run::TargetObserver {
 public:
  // The clock starts when the observer is made, just before recordToTarget, so the pace also
  // counts the run's set-up time.
  explicit RunObserver(RecordingPage& page) : page_(page) { clock_.start(); }

  // Keeps the path so that abandonRun can remove the file if the program ends mid-run; record()
  // clears it once the run returns.
  void recordingInto(const std::string& temporaryPath) override { page_.temporaryFile_ = temporaryPath; }
  void pictureAdded(int done, int total) override {
    // As the command line shows it: pictures per second and the time left at that pace.
    const run::Pace pace = run::paceOf(done, total, static_cast<double>(clock_.nsecsElapsed()) / 1e9);
    QString status = RecordingPage::tr("Добавление кадров... %1/%2").arg(done).arg(total);
    // Elapsed nanoseconds, turned into seconds, feed run::paceOf; the speed and time-left part is
    // added only when paceOf yields a time left.
    if (pace.secondsLeft) {
      status += RecordingPage::tr(", %1 картинок/с, осталось %2")
                    .arg(pace.picturesPerSecond, 0, 'f', 1)
                    .arg(QString::fromStdString(run::formatDuration(*pace.secondsLeft)));
    }
    page_.setStatus(status, false);
    // Capped at the bar's maximum, the picture count set in record(), so a done count past the
    // total cannot exceed the range.
    page_.ProgressBar1_->setValue(std::min(done, page_.ProgressBar1_->maximum()));
    // Running pending events lets the bar repaint and lets a stop request set stopWanted_ before
    // the next picture.
    QCoreApplication::processEvents();
  }
  void writingOutput() override {
    // The status is painted at once (true) rather than on the event loop's next pass.
    page_.setStatus(RecordingPage::tr("Запись..."), true);
    QCoreApplication::processEvents();
  }
  // The counts are ignored; the call only keeps events flowing while the output is saved.
  void saveProgress(int, int) override { QCoreApplication::processEvents(); }
  // Polled by the run; it becomes true only after a Yes answer in askToStop.
  bool stopRequested() override { return page_.stopWanted_; }
  void waiting() override { QCoreApplication::processEvents(); }

 private:
  RecordingPage& page_;
  QElapsedTimer clock_;
};

// Every control is parented to this page (the bar to its group box), so Qt deletes them with the
// page.
RecordingPage::RecordingPage(QWidget* parent, Desktop& desktop, Job job)
    : JobPage(QStringLiteral("GroupBox6"), tr("Запись видео"), desktop, parent),
      job_(std::move(job)),
      Button5_(button(this, "Button5", tr("Сохранить как"), {8, 24, 137, 25})),
      Button6_(button(this, "Button6", tr("Начать запись"), {8, 152, 137, 25})),
      Label10_(label(this, "Label10", tr("Имя файла:"), {152, 28, 345, 17}, tr("Имя файла"))),
      Label11_(label(this, "Label11", QString(), {8, 60, 489, 17}, tr("Состояние записи"))),
      GroupBox7_(new QGroupBox(tr("Прогресс"), this)),
      ProgressBar1_(new QProgressBar(GroupBox7_)),
      Button11_(button(this, "Button11", tr("Проиграть видеофайл"), {8, 216, 225, 25})),
      Button12_(button(this, "Button12", tr("Открыть папку с видеофайлом"), {240, 216, 257, 25})) {
  GroupBox7_->setObjectName(QStringLiteral("GroupBox7"));
  GroupBox7_->setAccessibleName(GroupBox7_->title());
  GroupBox7_->setGeometry(8, 84, 489, 57);
  ProgressBar1_->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1_->setAccessibleName(tr("Прогресс записи"));
  ProgressBar1_->setGeometry(8, 24, 473, 21);
  // record() replaces this maximum with the picture count before each run.
  ProgressBar1_->setRange(0, 100);
  ProgressBar1_->setValue(0);
  ProgressBar1_->setTextVisible(false);
  // Play and open-folder stay disabled until a run has written a target.
  Button11_->setEnabled(false);
  Button12_->setEnabled(false);

  connect(Button5_, &QPushButton::clicked, this, [this] { handle([this] { Button5Click(); }); });
  connect(Button6_, &QPushButton::clicked, this, [this] { handle([this] { Button6Click(); }); });
  connect(Button11_, &QPushButton::clicked, this, [this] { handle([this] { Button11Click(); }); });
  connect(Button12_, &QPushButton::clicked, this, [this] { handle([this] { Button12Click(); }); });
}

RecordingPage::~RecordingPage() = default;

// repaintNow forces an immediate paint for text shown right before long work, such as the
// initialisation line in record().
void RecordingPage::setStatus(const QString& text, bool repaintNow) {
  Label11_->setText(text);
  if (repaintNow) Label11_->repaint();
}

QString RecordingPage::targetName() const { return QString::fromStdString(job_.plan.job.target); }

void RecordingPage::showTarget() {
  // With no target yet, the file-name label keeps its initial caption.
  if (job_.plan.job.target.empty()) return;
  Label10_->setText(tr("Имя файла: ") + QFileInfo(targetName()).fileName());
}

void RecordingPage::Button5Click() {
  // The dialog proposes the job's kind of file; a name with another kind's extension makes
  // the job record that kind.
  const ContainerDescription& kind = containerDescription(job_.plan.container);
  FileDialogRequest request;
  request.mode = FileDialogRequest::Mode::Save;
  request.filters = {filterOf(kind)};
  // The kind's first extension is passed without its leading dot.
  request.defaultSuffix = QString::fromStdString(kind.extensions.front().substr(1));
  request.overwritePrompt = true;
  request.folderKind = QStringLiteral("video");
  request.fileName = targetName();
  const QStringList chosen = desktop().chooseFiles(window(), request);
  // A cancelled dialog leaves the job's target as it was.
  if (chosen.isEmpty() || chosen.front().isEmpty()) return;
  const std::string target = chosen.front().toStdString();
  job_.plan.job.target = target;
  job_.plan.job.scratchFile = run::scratchNameFor(target);
  // Only an extension that names a known kind other than the current one switches the plan's
  // container and emits formatChanged; an unknown extension keeps the current kind.
  if (const ContainerDescription* named = containerForFile(target); named != nullptr && named->kind != kind.kind) {
    run::switchContainer(job_.plan, named->kind);
    emit formatChanged();
  }
  showTarget();
  // Clears the previous run's status line.
  Label11_->clear();
}

void RecordingPage::Button6Click() {
  if (job_.plan.job.target.empty()) {
    say(desktop(), window(), MessageKind::Warning, tr("Сначала выберите куда сохранить видео-файл!"));
    return;
  }
  if (job_.plan.job.pictures.empty()) {
    say(desktop(), window(), MessageKind::Warning,
        tr("Ошибка!Запись невозможна!Вы не выбрали изображения!"));
    return;
  }
  // The stop flag is reset, so a stop asked for in an earlier run does not end this one.
  job_.statusPanel.clear();
  Button5_->setEnabled(false);
  Button6_->setEnabled(false);
  recording_ = true;
  stopWanted_ = false;
  // lockJobCommands may be empty; it is called only when set.
  if (job_.lockJobCommands) job_.lockJobCommands(true);
  // If record() throws, restoreAfterRun re-enables the page and unlocks the window before the
  // exception passes on to the caller.
  try {
    record();
  } catch (...) {
    restoreAfterRun();
    throw;
  }
}

void RecordingPage::record() {
  // The player lets go of the soundtrack before the run reads it.
  job_.audio.closePlayer();

  // The run works on a copy, so the thread count set here never reaches the job the window holds.
  run::RecordingPlan plan = job_.plan;
  // Pictures are drawn ahead on every core; the window's own thread only feeds the writer.
  plan.job.threads = std::max(1, QThread::idealThreadCount());

  const int total = static_cast<int>(plan.job.pictures.size());
  // The bar counts pictures: 250 pictures give a range of 0..250.
  ProgressBar1_->setMaximum(total);
  ProgressBar1_->setValue(0);
  setStatus(tr("Инициализация видео..."), true);

  RunObserver observer(*this);
  // The desktop stays awake until the run ends, however it ends.
  const SleepInhibitor awake(tr("Идёт запись видео"));
  std::vector<std::string> notes;
  const run::RunResult result = run::recordToTarget(job_.writer, plan, observer, notes);
  // With the run over, abandonRun has no unfinished file left to delete.
  temporaryFile_.clear();

  if (result.stopped) {
    restoreAfterRun();
    // Play and open-folder are enabled only if the stopped run still wrote a target; the message
    // then gives its share, e.g. 40 of 250 pictures.
    if (result.targetWritten) {
      Button11_->setEnabled(true);
      Button12_->setEnabled(true);
    }
    const QString text = result.targetWritten
                             ? tr("Запись остановлена. Видеофайл содержит первые %1 из %2 картинок.")
                                   .arg(result.framesAdded)
                                   .arg(total)
                             : tr("Запись остановлена. Видеофайл не создан.");
    say(desktop(), window(), MessageKind::Information, text);
    return;
  }
  setStatus(tr("Готово!..."), false);
  // The bar shows full unless the list holds more pictures than the done position.
  ProgressBar1_->setValue(std::min(kDoneBarPosition, ProgressBar1_->maximum()));
  // The success path restores the page itself rather than through restoreAfterRun, because it also
  // enables play and open-folder and shows its message before clearing the status and the bar.
  Button6_->setEnabled(true);
  Button5_->setEnabled(true);
  Button11_->setEnabled(true);
  Button12_->setEnabled(true);
  recording_ = false;
  if (job_.lockJobCommands) job_.lockJobCommands(false);
  say(desktop(), window(), MessageKind::Information, tr("Запись успешно завершена!"));
  Label11_->clear();
  ProgressBar1_->setValue(0);
}

// Returns the page to idle after a stop or an exception; it leaves play and open-folder as they
// were.
void RecordingPage::restoreAfterRun() {
  temporaryFile_.clear();
  recording_ = false;
  Button5_->setEnabled(true);
  Button6_->setEnabled(true);
  Label11_->clear();
  ProgressBar1_->setValue(0);
  if (job_.lockJobCommands) job_.lockJobCommands(false);
}

bool RecordingPage::askToStop() {
  if (!recording_) return false;
  // Once a stop has been asked for, later calls return true without asking again; a No answer
  // keeps the run going but still returns true.
  if (stopWanted_) return true;
  if (say(desktop(), window(), MessageKind::Question, tr("Остановить запись?")) == MessageAnswer::Yes) {
    stopWanted_ = true;
  }
  return true;
}

void RecordingPage::abandonRun() {
  // unlink's result is ignored; the path is cleared either way.
  if (!temporaryFile_.empty()) ::unlink(temporaryFile_.c_str());
  temporaryFile_.clear();
}

void RecordingPage::Button11Click() { openOrSay(desktop(), window(), targetName()); }

void RecordingPage::Button12Click() {
  // The folder is derived from the target path with run::folderOf.
  openOrSay(desktop(), window(), QString::fromStdString(run::folderOf(job_.plan.job.target)));
}

}  // namespace moravel
