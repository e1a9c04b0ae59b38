// The wizard window: the navigation tree on the left, the welcome page and the four job pages
// on the right, the menu bar and the status bar. It owns the one job the pages show and edit,
// the AVI writer the recording runs use, and the About window, and ends the program.
#pragma once

#include <QMainWindow>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "job/run/recording_plan.h"
#include "shell/artwork.h"

class QAction;
class QLabel;
class QSessionManager;
class QStatusBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace moravel {

class AudioPage;
class Desktop;
class JobPage;
class PicturesPage;
class ProjectCommands;
class StatusHints;
struct StartRequest;
class RecordingPage;
class SettingsPage;
class TAviComposer;
class TForm1;
class WelcomePage;

class TMainForm final : public QMainWindow {
  Q_OBJECT
 public:
  enum class Page { Welcome, Pictures, Audio, Settings, Recording };

  // executablePath names the program's own file; the program folder is worked out from it.
  TMainForm(Desktop& desktop, const QString& executablePath);
  ~TMainForm() override;

  // --- page switch and navigation ---
  void ShowPage(Page page);
  void TreeView1Click();
  void SpeedButton1Click() { ShowPage(Page::Pictures); }
  void SpeedButton2Click() { ShowPage(Page::Audio); }
  void SpeedButton3Click() { ShowPage(Page::Settings); }
  void SpeedButton4Click() { ShowPage(Page::Recording); }
  void N3Click() { ShowPage(Page::Pictures); }
  void N4Click() { ShowPage(Page::Audio); }
  void N5Click() { ShowPage(Page::Settings); }
  void N6Click() { ShowPage(Page::Recording); }

  // --- commands ---
  void PreviewVideo();
  void N9Click();   // help
  void N10Click();  // home page
  void N11Click();  // mail
  void N15Click();  // About
  void N17Click();  // end the program at once
  void N2Click();   // open a project
  void N16Click();  // save the project
  void N18Click();  // fit the frame time to the music
  // Opens what the command line named: a project as the open command does, or pictures
  // appended to the list.
  void openAtStart(const StartRequest& request);
  // The save command's caption follows the project's name.
  void showProjectName();
  // Every page shows the job again.
  void showJob();
  // The writer's progress event during a recording: lets pending events run, so the menus,
  // the tree and the pages stay usable. It never asks the writer to stop.
  void AviWriterProgress(TAviComposer& sender, std::int32_t frameCount, bool& abort);

  // Asks what the program's end would cost, before it ends by any way: a recording under way
  // first ("Остановить запись?"; No keeps it and the program), then a job changed since it was
  // last saved or opened ("Сохранить изменения в проекте?": Save runs the save command and goes
  // on only once the job is saved, Don't save goes on, Cancel stays). Returns whether the
  // program may end.
  bool agreeToEnd();

  // Ends the process; replaceable so that tests can watch "Выйти" without leaving.
  void setEndProgram(std::function<void()> endProgram) { endProgram_ = std::move(endProgram); }

  // --- what other parts of the program reach ---
  const QString& ProgramFolder() const { return ProgramFolder_; }
  run::RecordingPlan& job() { return job_; }
  TAviComposer* aviWriter() const { return AviWriter_.get(); }  // null once the program ends
  Desktop& desktop() const { return desktop_; }
  QTreeWidget* treeView() const { return TreeView1_; }
  QLabel* statusPanel() const { return panel0_; }
  QStatusBar* statusBar1() const { return StatusBar1_; }
  WelcomePage* welcomePage() const { return GroupBox1_; }
  JobPage* jobPage(Page page) const;
  PicturesPage* picturesPage() const { return GroupBox3_; }
  AudioPage* audioPage() const { return GroupBox4_; }
  SettingsPage* settingsPage() const { return GroupBox5_; }
  RecordingPage* recordingPage() const { return GroupBox6_; }
  TForm1* aboutForm() const { return Form1_.get(); }
  ProjectCommands* projectCommands() const { return projectCommands_; }
  StatusHints* statusHints() const { return hints_; }
  const ImageList& imageList() const { return ImageList1_; }

  // Runs one handler: a failure that escapes it is shown in the standard error box.
  void handle(const std::function<void()>& body);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormCreate();
  void buildTree();
  // The stretch rules of the window's parts: what grows when the window is larger.
  void anchorClientArea();
  void buildMenu();
  // Selects the page's entry in the navigation tree, so that it marks the page on show.
  void markPageInTree(Page page);
  // Locks the commands that change the job while a recording runs.
  void lockJobCommands(bool locked);
  // The desktop's session is ending: whatever the user agrees to is done now; a refusal
  // cancels the logout when the session manager lets the program ask.
  void commitData(QSessionManager& manager);
  void createWriter();
  void connectHandlers();
  QAction* menuItem(QMenu* menu, const char* name, const QString& caption, const QKeySequence& shortcut,
                    int picture, void (TMainForm::*handler)());

  Desktop& desktop_;
  QString executablePath_;
  QString ProgramFolder_;
  std::function<void()> endProgram_;
  ImageList ImageList1_;
  run::RecordingPlan job_;
  std::unique_ptr<TAviComposer> AviWriter_;

  QTreeWidget* TreeView1_ = nullptr;
  QStatusBar* StatusBar1_ = nullptr;
  QLabel* panel0_ = nullptr;
  WelcomePage* GroupBox1_ = nullptr;
  PicturesPage* GroupBox3_ = nullptr;
  AudioPage* GroupBox4_ = nullptr;
  SettingsPage* GroupBox5_ = nullptr;
  RecordingPage* GroupBox6_ = nullptr;
  QAction* N2_ = nullptr;
  QAction* N16_ = nullptr;
  QAction* N18_ = nullptr;
  QList<QAction*> menuItems_;

  ProjectCommands* projectCommands_ = nullptr;
  StatusHints* hints_ = nullptr;
  bool closeDeferred_ = false;  // a close asked for during a recording waits for its end
  // The job as it was when the user last chose to drop it ("Don't save"): the program may end
  // without asking again unless it has changed since.
  std::optional<run::SavedJob> dropAgreed_;

  std::unique_ptr<TForm1> Form1_;
  bool shownOnce_ = false;
  bool placeRestored_ = false;  // the size and place of the last run were taken over
};

}  // namespace moravel
