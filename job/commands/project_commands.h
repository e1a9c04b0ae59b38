// The window's project commands: saving the job into a project file (".mrv") and opening
// one. Both go through the project reader and writer moravel-record uses, so a project means
// the same job in both programs. Opening reads the file at once and applies its settings to
// the job, then takes its picture entries into the list over timer ticks (as many as fit in a
// few milliseconds each), so a project of thousands of pictures opens quickly while the window
// stays usable; the picture list is replaced as a whole at the end.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "job/run/recording_plan.h"

class QLabel;
class QTimer;
class QWidget;

namespace moravel {

class AudioPage;
class Desktop;
class PicturesPage;

class ProjectCommands final : public QObject {
  Q_OBJECT
 public:
  struct Window {
    QWidget& mainWindow;  // whose cursor shows an opening
    QLabel& statusPanel;
    run::RecordingPlan& job;
    std::function<void()> showJob;  // every page shows the job again
    PicturesPage& pictures;
    AudioPage& audio;
  };

  ProjectCommands(Desktop& desktop, Window window, QObject* parent);

  void N16Click();     // save: in place once there is a project path, otherwise under a name
  void N2Click();      // open: choose a project and start taking its entries
  // Opens the project at path as the open command does once a file is chosen.
  void openProject(const QString& path);
  void Timer1Timer();  // one step of an opening

  // The current project file: empty until one is first saved or opened.
  const QString& projectPath() const { return projectPath_; }
  QTimer* Timer1() const { return Timer1_; }
  bool isOpening() const;

  // Whether the job changed since it was last saved or opened, or since markJobSaved. A job
  // whose project is still being taken in counts as unchanged.
  bool jobChanged() const;
  // The job as it is now counts as saved (the window calls it once its pages show the new job).
  void markJobSaved();

  // How long one opening step may take entries before it lets the window run.
  static constexpr std::int64_t kStepBudgetMs = 10;

 signals:
  void projectPathChanged(const QString& path);

 private:
  // Writes the job into path; a failure is said in a message box. Returns whether it worked.
  bool writeProject(const QString& path);
  void setProjectPath(const QString& path);
  void takeEntries();
  void finishOpening();
  // Offers to look for the opened project's missing pictures in a folder the user chooses,
  // relinks those found and lists those that stay missing. Returns whether any was missing.
  bool offerToFindMovedPictures();

  Desktop& desktop_;
  Window window_;
  QString projectPath_;
  QTimer* Timer1_;
  run::SavedJob saved_;

  // The opening in progress: the project's pictures (resolved beside the project), those
  // taken so far, and the name the closing message shows.
  std::vector<std::string> openingPictures_;
  QStringList taken_;
  QString openingName_;
};

}  // namespace moravel
