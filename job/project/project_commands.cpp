/*
 * Saves the job into a project file and opens one. writeProject gathers the settings, pictures and
 * audio pages into a ProjectFile for saveProjectFile. openProject reads the whole document first,
 * refuses oversized frames, applies the settings and fills list_ with entry keys and
 * openingPictures_ with resolved paths. It then starts Timer1_, whose ticks run takeEntries:
 * SpinEdit5_ holds the position, Edit2_ the current path and ListBox2_ the paths collected so far.
 * finishOpening hands these to the pictures page in one call and resets that state.
 */
#include "job/project/project_commands.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTimer>
#include <climits>

#include "job/desktop/desktop.h"
#include "job/desktop/messages.h"
#include "job/pages/audio_page.h"
#include "job/pages/pictures_page.h"
#include "job/pages/settings_page.h"
#include "job/project/project_file.h"

namespace moravel {

namespace {

// Largest frame an opened project may ask for; openProject refuses a larger width or height before
// changing anything.
constexpr std::int32_t kMaxProjectWidth = 1024;
constexpr std::int32_t kMaxProjectHeight = 768;

// Makes a control that only holds state: a child of parent, which owns and deletes it, kept hidden
// and out of the focus chain.
template <class Control>
Control* hidden(QWidget& parent, const char* name) {
  auto* control = new Control(&parent);
  control->setObjectName(QString::fromLatin1(name));
  control->setFocusPolicy(Qt::NoFocus);
  control->hide();
  return control;
}

// Shared by saving and opening; the caller picks the mode.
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

// Parented to hiddenParent, so the commands object and its timer are deleted along with it.
ProjectCommands::ProjectCommands(Desktop& desktop, Window window, QWidget& hiddenParent)
    : QObject(&hiddenParent),
      desktop_(desktop),
      window_(window),
      Edit1_(hidden<QLineEdit>(hiddenParent, "Edit1")),
      Edit2_(hidden<QLineEdit>(hiddenParent, "Edit2")),
      add_(hidden<QLineEdit>(hiddenParent, "add")),
      list_(hidden<QListWidget>(hiddenParent, "list")),
      ListBox2_(hidden<QListWidget>(hiddenParent, "ListBox2")),
      SpinEdit5_(hidden<QSpinBox>(hiddenParent, "SpinEdit5")),
      Timer1_(new QTimer(this)) {
  // QSpinBox defaults to 0..99, which would clamp -1 and stop the counter at 99. The full int
  // range keeps -1 as "no entry taken yet" and lets any count through.
  SpinEdit5_->setRange(INT_MIN, INT_MAX);
  SpinEdit5_->setValue(-1);
  Timer1_->setObjectName(QStringLiteral("Timer1"));
  // A 1 ms interval lets takeEntries run again almost as soon as the event loop has handled
  // pending events.
  Timer1_->setInterval(1);
  connect(Timer1_, &QTimer::timeout, this, [this] { Timer1Timer(); });
}

bool ProjectCommands::isOpening() const { return Timer1_->isActive(); }

bool ProjectCommands::writeProject(const QString& path) {
  project::ProjectFile file;
  // Width and height are parsed from the page text, so text that is not a whole number leaves them
  // empty in the file.
  for (const QString& picture : window_.pictures.pictures()) file.pictures.push_back(picture.toStdString());
  const SettingsPage& settings = window_.settings;
  file.width = project::parseWholeNumber(settings.widthText().toStdString());
  file.height = project::parseWholeNumber(settings.heightText().toStdString());
  file.time = settings.timeText().toStdString();
  file.pixel = settings.depthPosition();
  file.codec = settings.compressorPosition();
  file.level = settings.qualityPosition();
  file.musicPath = window_.audio.soundtrackPath().toStdString();
  try {
    // The new content replaces the old file only once it is complete on disk.
    project::saveProjectFile(path.toStdString(), file);
    return true;
  } catch (const std::exception& e) {
    say(desktop_, &window_.mainWindow, MessageKind::Warning,
        tr("Проект не сохранен!\n") + QString::fromUtf8(e.what()));
    return false;
  }
}

void ProjectCommands::N16Click() {
  if (window_.pictures.pictureCount() == 0) {
    say(desktop_, &window_.mainWindow, MessageKind::Warning,
        tr("Сначала выберите картинки,муз.сопровождение,и параметры сжатия видео!"));
    return;
  }
  // Once a path is known, saving is silent and writes in place; Timer3 restarts only when the
  // write worked.
  if (!Edit1_->text().isEmpty()) {
    if (writeProject(Edit1_->text())) window_.audio.Timer3()->start();
    return;
  }
  const QStringList chosen = desktop_.chooseFiles(&window_.mainWindow, projectDialog(FileDialogRequest::Mode::Save));
  if (!chosen.isEmpty() && !chosen.front().isEmpty()) {
    // The chosen path is stored before writing, so later saves go to it without a dialog, even if
    // this write failed.
    Edit1_->setText(chosen.front());
    window_.pictures.setFocusEntry(0);
    if (writeProject(chosen.front())) {
      desktop_.message(nullptr, applicationTitle(), tr("Проект успешно сохранен"), MessageKind::Information);
    }
  }
  // Reached after the dialog whether or not a file was chosen.
  window_.audio.Timer3()->start();
}

void ProjectCommands::N2Click() {
  const QStringList chosen = desktop_.chooseFiles(&window_.mainWindow, projectDialog(FileDialogRequest::Mode::OpenOne));
  // A cancelled dialog, or an empty first name, leaves everything as it is.
  if (chosen.isEmpty() || chosen.front().isEmpty()) return;
  openProject(chosen.front());
}

void ProjectCommands::openProject(const QString& path) {
  QWidget& mainWindow = window_.mainWindow;
  mainWindow.setCursor(Qt::WaitCursor);
  window_.statusPanel.setText(tr("Загружаю проект..."));
  // Restores the cursor and status text on each early return; a successful opening leaves both in
  // place until finishOpening.
  const auto putBack = [&] {
    mainWindow.unsetCursor();
    window_.statusPanel.clear();
  };

  // The file is read whole before anything changes, so a project that cannot be read costs
  // nothing of the job on screen.
  project::IniDocument document;
  try {
    document = project::readProjectDocument(path.toStdString());
  } catch (const std::exception& e) {
    putBack();
    say(desktop_, &mainWindow, MessageKind::Warning, tr("Проект не загружен!\n") + QString::fromUtf8(e.what()));
    return;
  }
  const project::ProjectFile project = project::projectFromIni(document);
  // A missing width or height falls back to the previous opening's value, which is 0 before any
  // opening.
  const std::int32_t width = project.width.value_or(lastWidth_);
  const std::int32_t height = project.height.value_or(lastHeight_);
  lastWidth_ = width;
  lastHeight_ = height;
  // Example: a project of 1280 x 720 is refused since 1280 > 1024, while 800 x 600 passes.
  if (width > kMaxProjectWidth || height > kMaxProjectHeight) {
    putBack();
    say(desktop_, &mainWindow, MessageKind::Warning,
        tr("Проект \"%1\" не загружен: размер кадра %2 x %3 больше допустимого (%4 x %5).")
            .arg(QFileInfo(path).fileName())
            .arg(width)
            .arg(height)
            .arg(kMaxProjectWidth)
            .arg(kMaxProjectHeight));
    return;
  }

  // A new opening started while one is under way starts over with the new file.
  Timer1_->stop();
  // The visible picture list is emptied at once and filled again only when every entry has been
  // taken.
  list_->clear();
  window_.pictures.setPictures({});
  ListBox2_->clear();
  add_->clear();
  Edit2_->clear();
  const std::string projectPath = path.toStdString();
  openingPictures_.clear();
  if (const project::IniSection* images = document.section("Images")) {
    openingPictures_.reserve(images->entries.size());
    QStringList keys;
    keys.reserve(static_cast<qsizetype>(images->entries.size()));
    for (const project::IniEntry& entry : images->entries) {
      keys.append(QString::fromStdString(entry.key));
      // list_ receives the keys and openingPictures_ the values at the same positions, so step n
      // reads entry n. Relative values are joined to the project's folder.
      openingPictures_.push_back(project::besideProject(entry.value, projectPath));
    }
    list_->addItems(keys);
  }
  Edit1_->setText(path);
  openingName_ = QFileInfo(path).fileName();
  // Drops the last four characters, which for a name ending in ".mrv" is that suffix.
  openingName_.chop(4);
  // Rewinds the counter, so the first tick takes entry 0.
  SpinEdit5_->setValue(-1);

  SettingsPage& settings = window_.settings;
  settings.setWidthText(QString::number(width));
  settings.setHeightText(QString::number(height));
  settings.setTimeText(QString::fromStdString(project.time.value_or("")));
  if (project.pixel) settings.setDepthPosition(*project.pixel);
  if (project.level) settings.setQualityPosition(*project.level);
  window_.audio.setSoundtrackPath(
      QString::fromStdString(project::besideProject(project.musicPath.value_or(""), projectPath)));
  // The timer's ticks run from the event loop, so the rest of this method completes before the
  // first entry is taken.
  Timer1_->start();
  window_.audio.Timer3()->start();

  // The writer takes the depth and quality the page now shows, the compressor list is filled
  // for that depth, and only then does the project's compressor position apply.
  settings.applyShownSettings();
  if (project.codec) settings.setCompressorPosition(*project.codec);
  settings.ComboBox2Change();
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
  const int count = list_->count();
  // A do-while, so that each tick takes at least one entry however short the budget.
  do {
    const int counter = SpinEdit5_->value() + 1;
    SpinEdit5_->setValue(counter);
    // Example with 3 entries: counters 0, 1 and 2 add them, and 2 >= 2 finishes. With none,
    // counter 0 adds nothing and 0 >= -1 finishes at once.
    if (counter < count) {
      const std::size_t at = static_cast<std::size_t>(counter);
      // A position beyond openingPictures_ gives an empty path.
      Edit2_->setText(at < openingPictures_.size() ? QString::fromStdString(openingPictures_[at]) : QString());
      ListBox2_->addItem(Edit2_->text());
    }
    if (counter >= count - 1) {
      finishOpening();
      return;
    }
  } while (clock.elapsed() < kStepBudgetMs);
}

void ProjectCommands::finishOpening() {
  Timer1_->stop();
  QStringList paths;
  paths.reserve(ListBox2_->count());
  for (int i = 0; i < ListBox2_->count(); ++i) paths.append(ListBox2_->item(i)->text());
  // The page receives all collected paths in one call.
  window_.pictures.setPictures(paths);
  ListBox2_->clear();
  openingPictures_.clear();
  Edit2_->clear();
  // Back to -1 and an empty collection, ready for the next opening.
  SpinEdit5_->setValue(-1);
  window_.mainWindow.unsetCursor();
  window_.statusPanel.clear();
  desktop_.message(&window_.mainWindow, QStringLiteral("Information"),
                   tr("Проект \"%1\" успешно загружен!").arg(openingName_), MessageKind::Information);
}

}  // namespace moravel
