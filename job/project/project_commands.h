// The window's project commands: saving the job into a project file (".mrv") and opening
// one. Opening reads the file at once, applies its settings, and then takes its picture
// entries over timer ticks (as many as fit in a few milliseconds each), so a project of
// thousands of pictures opens quickly while the window stays usable; the picture list is
// replaced as a whole at the end.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QSpinBox;
class QTimer;
class QWidget;

namespace moravel {

class AudioPage;
class Desktop;
class PicturesPage;
class SettingsPage;
class TAviComposer;

class ProjectCommands final : public QObject {
  Q_OBJECT
 public:
  struct Window {
    QWidget& mainWindow;  // owner of the boxes, and whose cursor shows an opening
    QLabel& statusPanel;
    SettingsPage& settings;
    PicturesPage& pictures;
    AudioPage& audio;
  };

  // The hidden controls that keep an opening's state are made as children of hiddenParent.
  ProjectCommands(Desktop& desktop, Window window, QWidget& hiddenParent);

  void N16Click();     // save: in place once there is a project path, otherwise under a name
  void N2Click();      // open: choose a project and start taking its entries
  // Opens the project at path as the open command does once a file is chosen.
  void openProject(const QString& path);
  void Timer1Timer();  // one step of an opening

  // The project path: the current project file, empty until one is first saved or opened.
  QLineEdit* Edit1() const { return Edit1_; }
  QTimer* Timer1() const { return Timer1_; }
  bool isOpening() const;

  // How long one opening step may take entries before it lets the window run.
  static constexpr std::int64_t kStepBudgetMs = 10;

 private:
  // Writes the job into path; a failure is said in a message box. Returns whether it worked.
  bool writeProject(const QString& path);
  void takeEntries();
  void finishOpening();

  Desktop& desktop_;
  Window window_;
  QLineEdit* Edit1_;
  QLineEdit* Edit2_;
  QLineEdit* add_;
  QListWidget* list_;
  QListWidget* ListBox2_;
  QSpinBox* SpinEdit5_;
  QTimer* Timer1_;

  // The opening in progress: the file's picture entries (resolved beside the project) and
  // the name the closing message shows.
  std::vector<std::string> openingPictures_;
  QString openingName_;
  // Width and height read by the latest opening: the defaults of the next one.
  std::int32_t lastWidth_ = 0;
  std::int32_t lastHeight_ = 0;
};

}  // namespace moravel
