/*
 * Saves and opens project files for the main window. Saving writes the job's project and marks the
 * job saved. Opening applies the file to a copy of the job and checks the frame size, then swaps
 * the copy in with an empty picture list and lets Timer1 take the pictures in timed batches. When
 * all are taken, the list is shown, the job is marked saved and any missing pictures may be looked
 * for in another folder. While Timer1 runs, the job never counts as changed.
 */
#include "job/commands/project_commands.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include "job/desktop/desktop.h"
#include "job/desktop/messages.h"
#include "job/pages/audio_page.h"
#include "job/pages/pictures_page.h"
#include "job/project/moved_pictures.h"
#include "job/project/project_file.h"
#include "job/run/recording_plan.h"

namespace moravel {

namespace {

// The largest frame a job may have; the settings page's boxes go as far.
constexpr std::int32_t kMaxProjectWidth = run::PlanLimits{}.maxFrameSide;
constexpr std::int32_t kMaxProjectHeight = run::PlanLimits{}.maxFrameSide;

FileDialogRequest projectDialog(FileDialogRequest::Mode mode) {
  FileDialogRequest request;
  request.mode = mode;
  request.filters = {QStringLiteral("Moravel projects (*.mrv)")};
  request.defaultSuffix = QStringLiteral("mrv");
  // Asked before a project is overwritten; only existing projects can be opened.
  request.overwritePrompt = true;
  request.mustExist = true;
  request.folderKind = QStringLiteral("project");
  return request;
}

}  // namespace

ProjectCommands::ProjectCommands(Desktop& desktop, Window window, QObject* parent)
    : QObject(parent),
      desktop_(desktop),
      window_(std::move(window)),
      Timer1_(new QTimer(this)),
      saved_(window_.job) {
  Timer1_->setObjectName(QStringLiteral("Timer1"));
  // A 1 ms interval makes each batch follow the last almost at once while the event loop still
  // runs between them.
  Timer1_->setInterval(1);
  connect(Timer1_, &QTimer::timeout, this, [this] { Timer1Timer(); });
}

bool ProjectCommands::isOpening() const { return Timer1_->isActive(); }

// Not reported during an opening, when the picture list is still being filled.
bool ProjectCommands::jobChanged() const { return !isOpening() && saved_.changed(window_.job); }

void ProjectCommands::markJobSaved() { saved_.mark(window_.job); }

void ProjectCommands::setProjectPath(const QString& path) {
  if (path == projectPath_) return;
  projectPath_ = path;
  emit projectPathChanged(projectPath_);
}

bool ProjectCommands::writeProject(const QString& path) {
  try {
    // The new content replaces the old file only once it is complete on disk.
    project::saveProjectFile(path.toStdString(), run::projectOf(window_.job));
    // Only a complete write marks the job saved; a failure leaves it changed and shows the reason.
    saved_.mark(window_.job);
    return true;
  } catch (const std::exception& e) {
    say(desktop_, &window_.mainWindow, MessageKind::Warning,
        tr("Проект не сохранен!\n") + QString::fromUtf8(e.what()));
    return false;
  }
}

void ProjectCommands::N16Click() {
  if (window_.job.job.pictures.empty()) {
    say(desktop_, &window_.mainWindow, MessageKind::Warning,
        tr("Сначала выберите картинки,муз.сопровождение,и параметры сжатия видео!"));
    return;
  }
  if (!projectPath_.isEmpty()) {
    // With a known path the save asks nothing and shows no success message; Timer3 starts only
    // when the write succeeded, while the dialog path below starts it whatever happens.
    if (writeProject(projectPath_)) window_.audio.Timer3()->start();
    return;
  }
  const QStringList chosen = desktop_.chooseFiles(&window_.mainWindow, projectDialog(FileDialogRequest::Mode::Save));
  if (!chosen.isEmpty() && !chosen.front().isEmpty()) {
    // The chosen path is kept before writing, so a failed first save still remembers the name.
    setProjectPath(chosen.front());
    window_.pictures.setFocusEntry(0);
    if (writeProject(chosen.front())) {
      desktop_.message(nullptr, applicationTitle(), tr("Проект успешно сохранен"), MessageKind::Information);
    }
  }
  window_.audio.Timer3()->start();
}

void ProjectCommands::N2Click() {
  const QStringList chosen = desktop_.chooseFiles(&window_.mainWindow, projectDialog(FileDialogRequest::Mode::OpenOne));
  if (chosen.isEmpty() || chosen.front().isEmpty()) return;
  openProject(chosen.front());
}

void ProjectCommands::openProject(const QString& path) {
  QWidget& mainWindow = window_.mainWindow;
  // The wait cursor and status text stay until refuse or finishOpening clears them.
  mainWindow.setCursor(Qt::WaitCursor);
  window_.statusPanel.setText(tr("Загружаю проект..."));
  const auto refuse = [&](const QString& reason) {
    mainWindow.unsetCursor();
    window_.statusPanel.clear();
    say(desktop_, &mainWindow, MessageKind::Warning, reason);
  };

  // The file is read and applied to a copy of the job before anything changes, so a project
  // that cannot be read costs nothing of the job on screen. Values the project lacks keep
  // the job's.
  const std::string projectPath = path.toStdString();
  run::RecordingPlan next = window_.job;
  try {
    run::applyProject(next, project::readProjectFile(projectPath), projectPath);
  } catch (const std::exception& e) {
    refuse(tr("Проект не загружен!\n") + QString::fromUtf8(e.what()));
    return;
  }
  // Checked on the copy after applying, so a size the project left out, and that kept the job's,
  // is judged too.
  if (next.job.width > kMaxProjectWidth || next.job.height > kMaxProjectHeight) {
    refuse(tr("Проект \"%1\" не загружен: размер кадра %2 x %3 больше допустимого (%4 x %5).")
               .arg(QFileInfo(path).fileName())
               .arg(next.job.width)
               .arg(next.job.height)
               .arg(kMaxProjectWidth)
               .arg(kMaxProjectHeight));
    return;
  }

  // A new opening started while one is under way starts over with the new file.
  Timer1_->stop();
  // The pictures are moved out so the job is shown with an empty list; they reach the pictures
  // page only through takeEntries.
  openingPictures_ = std::move(next.job.pictures);
  next.job.pictures.clear();
  taken_.clear();
  taken_.reserve(static_cast<qsizetype>(openingPictures_.size()));
  window_.job = std::move(next);
  window_.showJob();
  setProjectPath(path);
  openingName_ = QFileInfo(path).fileName();
  // Removes the last four characters, which for a name ending in .mrv is the suffix: "album.mrv"
  // becomes "album".
  openingName_.chop(4);
  Timer1_->start();
  window_.audio.Timer3()->start();
}

void ProjectCommands::Timer1Timer() {
  try {
    takeEntries();
  } catch (const std::exception&) {
    // A step that fails is skipped; the next tick goes on with the next entry.
  }
}

void ProjectCommands::takeEntries() {
  QElapsedTimer clock;
  clock.start();
  do {
    // The count already taken is the index of the next picture, so each tick resumes where the
    // last one stopped.
    const auto next = static_cast<std::size_t>(taken_.size());
    if (next >= openingPictures_.size()) {
      finishOpening();
      return;
    }
    taken_.append(QString::fromStdString(openingPictures_[next]));
  } while (clock.elapsed() < kStepBudgetMs);
}

void ProjectCommands::finishOpening() {
  Timer1_->stop();
  window_.pictures.setPictures(taken_);
  // Marked after setPictures, so the job with its full list is what counts as saved.
  saved_.mark(window_.job);
  taken_.clear();
  openingPictures_.clear();
  window_.mainWindow.unsetCursor();
  window_.statusPanel.clear();
  // When missing pictures are found, the dialogs below take the place of the success message.
  if (offerToFindMovedPictures()) return;
  desktop_.message(&window_.mainWindow, QStringLiteral("Information"),
                   tr("Проект \"%1\" успешно загружен!").arg(openingName_), MessageKind::Information);
}

bool ProjectCommands::offerToFindMovedPictures() {
  std::vector<std::string> pictures;
  for (const QString& picture : window_.pictures.pictures()) pictures.push_back(picture.toStdString());
  const std::size_t missing = project::missingPictures(pictures).size();
  if (missing == 0) return false;
  QWidget* owner = &window_.mainWindow;
  const MessageAnswer answer = desktop_.message(
      owner, applicationTitle(),
      tr("Проект \"%1\" загружен, но %2 из %3 картинок нет там, где он их указывает (папку переместили или "
         "скопировали?).\nПоискать их в другой папке?")
          .arg(openingName_)
          .arg(missing)
          .arg(pictures.size()),
      MessageKind::Question);
  // Any answer but Yes ends here; returning true still keeps the success message away.
  if (answer != MessageAnswer::Yes) return true;
  FileDialogRequest request;
  request.mode = FileDialogRequest::Mode::Folder;
  request.caption = tr("Папка с картинками проекта");
  request.folderKind = QStringLiteral("pictures");
  const QStringList chosen = desktop_.chooseFiles(owner, request);
  if (chosen.isEmpty() || chosen.front().isEmpty()) return true;

  const project::Relinking found = project::relinkMissingPictures(pictures, {chosen.front().toStdString()});
  // The list is replaced only when at least one picture was found in the chosen folder.
  if (found.relinked > 0) {
    QStringList relinked;
    for (const std::string& picture : found.pictures) relinked.append(QString::fromStdString(picture));
    window_.pictures.setPictures(relinked);
  }
  QString text = tr("Найдено картинок: %1 из %2.").arg(found.relinked).arg(missing);
  if (!found.stillMissing.empty()) {
    // As many names as the check before recording shows, then how many more.
    constexpr std::size_t kShown = 20;
    text += QLatin1Char('\n') + tr("Не найдены:");
    for (std::size_t i = 0; i < found.stillMissing.size() && i < kShown; ++i) {
      text += QLatin1Char('\n') + QString::fromStdString(found.stillMissing[i]);
    }
    if (found.stillMissing.size() > kShown) {
      // With 25 still missing, 20 names are listed, then a line saying 5 more.
      text += QLatin1Char('\n') + tr("... и ещё %1").arg(found.stillMissing.size() - kShown);
    }
  }
  desktop_.message(owner, applicationTitle(), text,
                   found.stillMissing.empty() ? MessageKind::Information : MessageKind::Warning);
  return true;
}

}  // namespace moravel
