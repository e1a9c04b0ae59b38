#include "shell/main_form.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QAbstractSpinBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QPushButton>
#include <QMenuBar>
#include <QScreen>
#include <QSessionManager>
#include <QStatusBar>
#include <QStyle>
#include <QStyleFactory>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "engine/composer/avi_composer.h"
#include "job/desktop/desktop.h"
#include "job/desktop/messages.h"
#include "job/desktop/remembered_place.h"
#include "job/pages/anchors.h"
#include "job/pages/audio_page.h"
#include "job/pages/design_fonts.h"
#include "job/pages/fit_to_music.h"
#include "job/pages/pictures_page.h"
#include "job/pages/recording_page.h"
#include "job/pages/settings_page.h"
#include "shell/about_form.h"
#include "job/commands/project_commands.h"
#include "shell/language.h"
#include "shell/program_folder.h"
#include "shell/start_request.h"
#include "shell/status_hints.h"
#include "shell/web_links.h"
#include "shell/welcome_page.h"

namespace moravel {

namespace {

constexpr QSize kClientSize{768, 270};
constexpr int kCloseRetryMs = 50;  // how often a deferred close looks whether the handler is done

// What a navigation entry does, kept in the entry's data: the dispatch does not depend on the
// language the entry is shown in.
enum class TreeCommand { Welcome, Pictures, Audio, Settings, Recording, Preview, Help, About, Site };
constexpr int kCommandRole = Qt::UserRole;

// The process ends at once: the writer has already released its files, and nothing else
// holds anything that must be saved.
[[noreturn]] void endProcess() { std::_Exit(EXIT_SUCCESS); }

// Whether widget is a text box, or a box holding one, whose text the user can edit.
bool isEditableText(const QWidget* widget) {
  if (const auto* line = qobject_cast<const QLineEdit*>(widget)) return !line->isReadOnly();
  if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(widget)) return !spin->isReadOnly();
  if (const auto* text = qobject_cast<const QTextEdit*>(widget)) return !text->isReadOnly();
  if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) return !plain->isReadOnly();
  if (const auto* combo = qobject_cast<const QComboBox*>(widget)) return combo->isEditable();
  return false;
}

}  // namespace

TMainForm::TMainForm(Desktop& desktop, const QString& executablePath)
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                               Qt::WindowCloseButtonHint),
      desktop_(desktop),
      executablePath_(executablePath),
      endProgram_(endProcess) {
  initArtwork();
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(applicationTitle());
  setWindowIcon(programIcon());
  setFont(designFont(DesignFamily::Arial, 12));

  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("ClientArea"));
  // The design size is the smallest; a larger window gives the room to the picture list, the
  // navigation tree and the soundtrack's path (stretch rules, see Anchors).
  client->resize(kClientSize);
  client->setMinimumSize(kClientSize);
  setCentralWidget(client);

  createWriter();
  buildTree();
  StatusBar1_ = new QStatusBar(client);
  StatusBar1_->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1_->setGeometry(0, 251, 768, 19);
  StatusBar1_->setSizeGripEnabled(false);
  panel0_ = new QLabel(StatusBar1_);
  panel0_->setObjectName(QStringLiteral("Panel0"));
  StatusBar1_->addWidget(panel0_, 1);

  // The welcome page first: the job pages lie above it.
  GroupBox1_ = new WelcomePage(client);
  // Pictures are drawn ahead on every core during a run.
  job_.job.threads = std::max(1, QThread::idealThreadCount());
  GroupBox3_ = new PicturesPage(client, desktop_, job_);
  GroupBox4_ = new AudioPage(client, desktop_, job_);
  GroupBox5_ = new SettingsPage(client, desktop_, job_);
  GroupBox6_ = new RecordingPage(client, desktop_,
                                 {*AviWriter_, job_, *GroupBox4_, *panel0_,
                                  [this](bool locked) { lockJobCommands(locked); }});
  projectCommands_ = new ProjectCommands(
      desktop_, {*this, *panel0_, job_, [this] { showJob(); }, *GroupBox3_, *GroupBox4_}, this);

  buildMenu();
  connectHandlers();
  hints_ = new StatusHints(*this, *panel0_);
  anchorClientArea();
  resize(layout()->minimumSize());
  placeRestored_ = RememberedPlace::restore(*this);
  qApp->installEventFilter(this);

  handle([this] { FormCreate(); });
  Form1_ = std::make_unique<TForm1>(desktop_, this);
  // The job as the pages show it at start is the unchanged one.
  projectCommands_->markJobSaved();
  if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    connect(application, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager& manager) { handle([this, &manager] { commitData(manager); }); });
  }
}

TMainForm::~TMainForm() {
  qApp->removeEventFilter(this);
  Form1_.reset();
  // The pages and project commands go while the job they edit is still there.
  delete projectCommands_;
  delete takeCentralWidget();
}

void TMainForm::anchorClientArea() {
  auto* anchors = new Anchors(*centralWidget());
  constexpr Qt::Edges all = Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge;
  anchors->anchor(TreeView1_, Qt::LeftEdge | Qt::TopEdge | Qt::BottomEdge);
  anchors->anchor(StatusBar1_, Qt::LeftEdge | Qt::RightEdge | Qt::BottomEdge);
  anchors->anchor(GroupBox1_, all);
  for (const Page each : {Page::Pictures, Page::Audio, Page::Settings, Page::Recording}) anchors->anchor(jobPage(each), all);
}

void TMainForm::buildTree() {
  TreeView1_ = new QTreeWidget(centralWidget());
  TreeView1_->setObjectName(QStringLiteral("TreeView1"));
  TreeView1_->setAccessibleName(tr("Навигация"));
  TreeView1_->setGeometry(0, 0, 249, 249);
  TreeView1_->setHeaderHidden(true);
  TreeView1_->setIndentation(19);
  TreeView1_->setRootIsDecorated(true);
  TreeView1_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  TreeView1_->setIconSize({ImageList::kSize, ImageList::kSize});
  // Qt's classic style draws the dotted branch lines and the boxed expand buttons.
  if (QStyle* classic = QStyleFactory::create(QStringLiteral("Windows"))) {
    classic->setParent(TreeView1_);
    TreeView1_->setStyle(classic);
  }

  const auto entry = [this](QTreeWidgetItem* parent, const QString& text, int picture,
                            std::optional<TreeCommand> command) {
    auto* item = parent == nullptr ? new QTreeWidgetItem(TreeView1_) : new QTreeWidgetItem(parent);
    item->setText(0, text);
    item->setIcon(0, ImageList1_.at(picture));
    if (command) item->setData(0, kCommandRole, static_cast<int>(*command));
    return item;
  };
  auto* video = entry(nullptr, tr("Создание видео"), picture::CameraSide, TreeCommand::Welcome);
  entry(video, tr("Выбор картинок"), picture::FolderWithMagnifier, TreeCommand::Pictures);
  entry(video, tr("Выбор аудио"), picture::SheetWithNote, TreeCommand::Audio);
  entry(video, tr("Настройки видео"), picture::SheetWithTickAndPen, TreeCommand::Settings);
  entry(video, tr("Запись"), picture::DiscWithSlice, TreeCommand::Recording);
  entry(video, tr("Просмотр"), picture::CameraFront, TreeCommand::Preview);
  auto* help = entry(nullptr, tr("Помощь"), picture::QuestionCircle, std::nullopt);
  entry(help, tr("Справка"), picture::QuestionCircle, TreeCommand::Help);
  entry(help, tr("О программе"), picture::BubbleWithI, TreeCommand::About);
  entry(help, tr("Посетить сайт"), picture::GlobeWithPortrait, TreeCommand::Site);
}

QAction* TMainForm::menuItem(QMenu* menu, const char* name, const QString& caption,
                             const QKeySequence& shortcut, int picture, void (TMainForm::*handler)()) {
  auto* action = menu->addAction(ImageList1_.at(picture), caption);
  action->setObjectName(QString::fromLatin1(name));
  action->setShortcut(shortcut);
  action->setShortcutContext(Qt::WindowShortcut);
  if (handler != nullptr) {
    connect(action, &QAction::triggered, this, [this, handler] { handle([this, handler] { (this->*handler)(); }); });
  }
  menuItems_.append(action);
  return action;
}

void TMainForm::buildMenu() {
  auto* bar = new QMenuBar(this);
  bar->setObjectName(QStringLiteral("MainMenu1"));
  setMenuBar(bar);

  const auto menu = [bar](const char* name, const QString& caption) {
    QMenu* item = bar->addMenu(caption);
    item->setObjectName(QString::fromLatin1(name));
    return item;
  };
  QMenu* file = menu("N1", tr("Файл"));
  // Opening and saving projects are wired by the project commands.
  N2_ = menuItem(file, "N2", tr("Открыть проект"), QKeySequence(Qt::CTRL | Qt::Key_O), picture::OpenFolder,
                 &TMainForm::N2Click);
  N16_ = menuItem(file, "N16", tr("Сохранить проект как"), QKeySequence(Qt::CTRL | Qt::Key_S),
                  picture::DocumentIntoTray, &TMainForm::N16Click);
  menuItem(file, "N17", tr("Выйти"), QKeySequence(Qt::CTRL | Qt::Key_X), picture::PowerSquare,
           &TMainForm::N17Click);

  QMenu* video = menu("avi1", tr("Создание видео"));
  menuItem(video, "N3", tr("Выбор картинок"), QKeySequence(Qt::CTRL | Qt::Key_Q),
           picture::FolderWithMagnifier, &TMainForm::N3Click);
  menuItem(video, "N4", tr("Выбор аудио"), QKeySequence(Qt::CTRL | Qt::Key_W), picture::SheetWithNote,
           &TMainForm::N4Click);
  menuItem(video, "N5", tr("Настройки видео"), QKeySequence(Qt::CTRL | Qt::Key_E),
           picture::SheetWithTickAndPen, &TMainForm::N5Click);
  menuItem(video, "N6", tr("Запись..."), QKeySequence(Qt::CTRL | Qt::Key_R), picture::DiscWithSlice,
           &TMainForm::N6Click);
  menuItem(video, "N7", tr("Просмотр"), QKeySequence(Qt::CTRL | Qt::Key_T), picture::CameraFront,
           &TMainForm::PreviewVideo);
  N18_ = menuItem(video, "N18", tr("Подогнать под музыку"), QKeySequence(Qt::CTRL | Qt::Key_M),
                  picture::SheetWithNote, &TMainForm::N18Click);

  QMenu* help = menu("N8", tr("Помощь"));
  menuItem(help, "N9", tr("Справка"), QKeySequence(Qt::Key_F1), picture::QuestionCircle, &TMainForm::N9Click);
  menuItem(help, "N10", tr("Домашняя страница"), {}, picture::GlobeWithPortrait, &TMainForm::N10Click);
  menuItem(help, "N11", tr("Написать нам письмо"), {}, picture::OpenEnvelope, &TMainForm::N11Click);
  menuItem(help, "N15", tr("О программе"), {}, picture::BubbleWithI, &TMainForm::N15Click);
}

void TMainForm::createWriter() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QSize screenSize = screen != nullptr ? screen->size() : QSize(1920, 1080);
  // Each run hands the whole job to the writer; it keeps nothing of the job between runs.
  AviWriter_ = std::make_unique<TAviComposer>(screenSize.width(), screenSize.height());
  AviWriter_->OnProgress = [this](TAviComposer& sender, std::int32_t frameCount, bool& abort) {
    AviWriterProgress(sender, frameCount, abort);
  };
}

void TMainForm::connectHandlers() {
  connect(TreeView1_, &QTreeWidget::itemClicked, this, [this] { handle([this] { TreeView1Click(); }); });
  void (TMainForm::*const wizard[WelcomePage::kWizardButtons])() = {
      &TMainForm::SpeedButton1Click, &TMainForm::SpeedButton2Click, &TMainForm::SpeedButton3Click,
      &TMainForm::SpeedButton4Click, &TMainForm::PreviewVideo};
  for (int i = 0; i < WelcomePage::kWizardButtons; ++i) {
    const auto handler = wizard[i];
    connect(GroupBox1_->wizardButton(i), &QToolButton::clicked, this,
            [this, handler] { handle([this, handler] { (this->*handler)(); }); });
  }
  connect(GroupBox1_->startButton(), &QToolButton::clicked, this,
          [this] { handle([this] { SpeedButton1Click(); }); });
  // The kind of video file is chosen on the settings page or by the target's name; the other
  // page follows.
  connect(GroupBox5_, &SettingsPage::formatChanged, this, [this] { GroupBox6_->showTarget(); });
  connect(GroupBox6_, &RecordingPage::formatChanged, this, [this] { GroupBox5_->showJob(); });
  connect(projectCommands_, &ProjectCommands::projectPathChanged, this, [this] { handle([this] { showProjectName(); }); });
}

void TMainForm::FormCreate() { ProgramFolder_ = programFolderOf(executablePath_); }

void TMainForm::showJob() {
  GroupBox3_->showJob();
  GroupBox4_->showJob();
  GroupBox5_->showJob();
}

void TMainForm::N2Click() { projectCommands_->N2Click(); }

void TMainForm::N18Click() {
  // The new frame time is shown where it lives.
  if (fitFrameTimeToMusic(desktop_, this, job_)) {
    GroupBox5_->showJob();
    ShowPage(Page::Settings);
  }
}

void TMainForm::N16Click() { projectCommands_->N16Click(); }

void TMainForm::openAtStart(const StartRequest& request) {
  if (!request.project.isEmpty()) {
    ShowPage(Page::Pictures);
    projectCommands_->openProject(request.project);
  } else if (!request.pictures.isEmpty()) {
    ShowPage(Page::Pictures);
    GroupBox3_->appendPictures(request.pictures);
  }
}

void TMainForm::lockJobCommands(bool locked) {
  for (JobPage* page : {static_cast<JobPage*>(GroupBox3_), static_cast<JobPage*>(GroupBox4_),
                        static_cast<JobPage*>(GroupBox5_)}) {
    page->setCommandsLocked(locked);
  }
  N2_->setEnabled(!locked);
  N18_->setEnabled(!locked);
}

void TMainForm::handle(const std::function<void()>& body) { guarded(desktop_, this, body); }

JobPage* TMainForm::jobPage(Page page) const {
  switch (page) {
    case Page::Pictures: return GroupBox3_;
    case Page::Audio: return GroupBox4_;
    case Page::Settings: return GroupBox5_;
    case Page::Recording: return GroupBox6_;
    case Page::Welcome: break;
  }
  return nullptr;
}

void TMainForm::ShowPage(Page page) {
  for (const Page each : {Page::Pictures, Page::Audio, Page::Settings, Page::Recording}) {
    jobPage(each)->setVisible(each == page);
  }
  markPageInTree(page);
}

void TMainForm::markPageInTree(Page page) {
  TreeCommand command = TreeCommand::Welcome;
  switch (page) {
    case Page::Welcome: command = TreeCommand::Welcome; break;
    case Page::Pictures: command = TreeCommand::Pictures; break;
    case Page::Audio: command = TreeCommand::Audio; break;
    case Page::Settings: command = TreeCommand::Settings; break;
    case Page::Recording: command = TreeCommand::Recording; break;
  }
  for (QTreeWidgetItemIterator it(TreeView1_); *it != nullptr; ++it) {
    QTreeWidgetItem* item = *it;
    const QVariant entry = item->data(0, kCommandRole);
    if (!entry.isValid() || static_cast<TreeCommand>(entry.toInt()) != command) continue;
    if (item->parent() != nullptr) item->parent()->setExpanded(true);
    TreeView1_->setCurrentItem(item);
    return;
  }
}

void TMainForm::TreeView1Click() {
  const QTreeWidgetItem* selected = TreeView1_->currentItem();
  if (selected == nullptr || !selected->isSelected()) return;
  const QVariant command = selected->data(0, kCommandRole);
  if (!command.isValid()) return;
  switch (static_cast<TreeCommand>(command.toInt())) {
    case TreeCommand::Welcome: ShowPage(Page::Welcome); break;
    case TreeCommand::Pictures: ShowPage(Page::Pictures); break;
    case TreeCommand::Audio: ShowPage(Page::Audio); break;
    case TreeCommand::Settings: ShowPage(Page::Settings); break;
    case TreeCommand::Recording: ShowPage(Page::Recording); break;
    case TreeCommand::Preview: PreviewVideo(); break;
    case TreeCommand::Help: N9Click(); break;
    case TreeCommand::About: N15Click(); break;
    case TreeCommand::Site: N10Click(); break;
  }
}

void TMainForm::PreviewVideo() {
  const QString target = GroupBox6_->targetName();
  if (target.isEmpty()) {
    say(desktop_, this, MessageKind::Warning, tr("Вы не создали видео файл!"));
    return;
  }
  openOrSay(desktop_, this, target);
}

void TMainForm::N9Click() {
  const QString help = helpFileIn(ProgramFolder_, spokenLanguage());
  if (!QFileInfo(help).isFile()) {
    say(desktop_, this, MessageKind::Warning, tr("Не найден файл помощи!"));
    return;
  }
  openOrSay(desktop_, this, help);
}

void TMainForm::N10Click() { desktop_.openUrl(homePageUrl()); }

void TMainForm::N11Click() { desktop_.openUrl(mailUrl()); }

void TMainForm::N15Click() {
  Form1_->button1()->click();
  desktop_.runModal(*Form1_);
}

bool TMainForm::agreeToEnd() {
  if (GroupBox6_->isRecording()) {
    GroupBox6_->askToStop();
    if (!GroupBox6_->stopWanted()) return false;
  }
  // A job without pictures cannot be saved as a project, so there is nothing to ask about.
  if (job_.job.pictures.empty() || !projectCommands_->jobChanged()) return true;
  if (dropAgreed_ && !dropAgreed_->changed(job_)) return true;
  switch (say(desktop_, this, MessageKind::SaveChanges, tr("Сохранить изменения в проекте?"))) {
    case MessageAnswer::Save:
      // A save dialog that is cancelled, or a save that fails, keeps the program.
      N16Click();
      return !projectCommands_->jobChanged();
    case MessageAnswer::Discard:
      dropAgreed_.emplace(job_);
      return true;
    default:
      return false;
  }
}

void TMainForm::commitData(QSessionManager& manager) {
  if (!manager.allowsInteraction()) return;
  const bool agreed = agreeToEnd();
  manager.release();
  if (!agreed) manager.cancel();
}

void TMainForm::N17Click() {
  if (!agreeToEnd()) return;
  RememberedPlace::remember(*this);
  // A recording that is under way is abandoned: its unfinished video goes, the target keeps
  // what it held. The writer closes its files and deletes its scratch file before the
  // process goes.
  GroupBox6_->abandonRun();
  AviWriter_.reset();
  endProgram_();
}

void TMainForm::showProjectName() {
  N16_->setText(projectCommands_->projectPath().isEmpty() ? tr("Сохранить проект как") : tr("Сохранить"));
}

void TMainForm::AviWriterProgress(TAviComposer&, std::int32_t, bool&) { QCoreApplication::processEvents(); }

void TMainForm::closeEvent(QCloseEvent* event) {
  // A handler that lets pending events run (a recording) finishes first; the window stays on
  // screen until then and closes as soon as it has returned.
  if (runningHandlers() > 0) {
    // During a recording the first close asks whether to stop it; either way the window
    // closes once the run has ended.
    if (!closeDeferred_) GroupBox6_->askToStop();
    closeDeferred_ = true;
    event->ignore();
    QTimer::singleShot(kCloseRetryMs, this, &QWidget::close);
    return;
  }
  closeDeferred_ = false;
  if (!agreeToEnd()) {
    event->ignore();
    return;
  }
  RememberedPlace::remember(*this);
  QMainWindow::closeEvent(event);
}

void TMainForm::showEvent(QShowEvent* event) {
  if (!shownOnce_) {
    shownOnce_ = true;
    // The first run opens in the middle of the screen; later ones where the window was left.
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!placeRestored_ && screen != nullptr) {
      QRect frame = frameGeometry();
      frame.moveCenter(screen->availableGeometry().center());
      move(frame.topLeft());
    }
  }
  QMainWindow::showEvent(event);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  // Escape anywhere in the window offers to stop a recording.
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
      GroupBox6_->isRecording()) {
    const auto* widget = qobject_cast<QWidget*>(watched);
    if (widget != nullptr && widget->window() == this) {
      GroupBox6_->askToStop();
      return true;
    }
  }
  // The menu's shortcuts win over the keys a focused text field would take for itself, but
  // for Ctrl+X in a box whose text can be edited: there it cuts.
  if (event->type() == QEvent::ShortcutOverride) {
    const auto* widget = qobject_cast<QWidget*>(watched);
    if (widget != nullptr && widget->window() == this) {
      const auto* key = static_cast<QKeyEvent*>(event);
      if (key->matches(QKeySequence::Cut) && isEditableText(widget)) return QMainWindow::eventFilter(watched, event);
      const QKeySequence pressed(key->keyCombination());
      for (const QAction* action : std::as_const(menuItems_)) {
        if (!action->shortcut().isEmpty() && action->shortcut() == pressed) return true;
      }
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace moravel
