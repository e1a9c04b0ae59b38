// The main window: how it starts, every way of moving between pages, the commands of the
// tree and the menu, and how the program ends.
#include <QtTest>

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QProgressBar>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QSpinBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

#include "engine/composer/avi_composer.h"
#include "engine/base/engine_error.h"
#include "job/desktop/messages.h"
#include "job/pages/job_page.h"
#include "job/pages/recording_page.h"
#include "job/pages/settings_page.h"
#include "job/commands/project_commands.h"
#include "job/pages/pictures_page.h"
#include "shell/about_form.h"
#include "shell/main_form.h"
#include "shell/web_links.h"
#include "shell/welcome_page.h"
#include "tests/support/fake_desktop.h"

using namespace moravel;
using namespace Qt::StringLiterals;
using Page = TMainForm::Page;

// Exercises the main window through a Fixture that builds it over a fake desktop in a fresh folder
// and records the end-program callback instead of carrying it out. Each slot builds its own
// Fixture, so window state does not carry between slots. The QSettings store in settings_ is
// shared by every slot and cleared in init, and remembersSizeAndPlace relies on it within one
// slot. Data-driven slots fill their rows in the matching _data slot, and the Page and Path
// metatypes declared here let those rows carry enum values through QFETCH.
Q_DECLARE_METATYPE(moravel::TMainForm::Page)

namespace {

// A shown main window whose program file lies in a fresh folder (so the help file is under
// the test's control) and whose "end the program" is recorded instead of carried out.
struct Fixture {
  // The window's program path is folder/moravel, so ProgramFolder() is this folder and Help.html
  // is looked for here.
  QTemporaryDir folder;
  testing::FakeDesktop desktop;
  TMainForm window{desktop, folder.path() + u"/moravel"_s};
  // endings counts calls of the recorded ending; writerGoneAtEnd notes whether aviWriter() was
  // already null at that moment, which the quit tests use to check the writer is released before
  // the end.
  int endings = 0;
  bool writerGoneAtEnd = false;

  // Shortcuts sent with keySequence only reach an active window, so activation is awaited; a
  // failure only warns, so slots that send no keys still run.
  Fixture() {
    window.setEndProgram([this] {
      ++endings;
      writerGoneAtEnd = window.aviWriter() == nullptr;
    });
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window)) qWarning("main window did not become active");
  }

  // Returns the first visible job page in the order Pictures, Audio, Settings, Recording; with
  // none visible the welcome page counts as shown, since it stays visible underneath the job
  // pages.
  Page page() const {
    for (const Page each : {Page::Pictures, Page::Audio, Page::Settings, Page::Recording}) {
      if (window.jobPage(each)->isVisible()) return each;
    }
    return Page::Welcome;
  }
  // The navigation slot expects at most one job page to be visible at a time.
  int visibleJobPages() const {
    int count = 0;
    for (const Page each : {Page::Pictures, Page::Audio, Page::Settings, Page::Recording}) {
      count += window.jobPage(each)->isVisible() ? 1 : 0;
    }
    return count;
  }
  // findItems finds collapsed children too, but expandAll gives them a visual rectangle that
  // clickEntry can click; returns the first exact match anywhere in the tree, or null.
  QTreeWidgetItem* entry(const QString& text) const {
    QTreeWidget* tree = window.treeView();
    tree->expandAll();
    const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
  }
  // Clicks the centre of the entry's row as a user would; a missing entry fails with its text as
  // the message.
  void clickEntry(const QString& text) const {
    QTreeWidgetItem* item = entry(text);
    QVERIFY2(item != nullptr, qPrintable(text));
    QTreeWidget* tree = window.treeView();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
  }
  QAction* action(const char* name) const { return window.findChild<QAction*>(QString::fromLatin1(name)); }
  // Returns empty with no messages, a marker if the last box is not a warning captioned Moravel
  // and owned by the window, and otherwise its text, so one comparison checks kind, caption, owner
  // and text.
  QString lastWarning() const {
    if (desktop.messages.isEmpty()) return {};
    const auto& last = desktop.messages.last();
    if (last.kind != MessageKind::Warning || last.caption != u"Moravel"_s || last.owner != &window) return u"<wrong box>"_s;
    return last.text;
  }
};

// The three ways a navigation row reaches a page: a tree entry, a welcome-page wizard button, or a
// keyboard shortcut.
enum class Path { Tree, WizardButton, Shortcut };

}  // namespace

Q_DECLARE_METATYPE(Path)
Q_DECLARE_METATYPE(QList<moravel::MessageAnswer>)

class MainWindowTest : public QObject {
  Q_OBJECT
  QTemporaryDir settings_;  // the remembered size and place go here, not into the user's own

 private slots:
  // Points the user-scope INI store at settings_, so the remembered window geometry never reaches
  // the user's real settings.
  void initTestCase() { QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings_.path()); }
  // Clearing before each slot makes every window open at the design size, whatever an earlier slot
  // stored.
  void init() { QSettings(QSettings::IniFormat, QSettings::UserScope, u"moravel"_s, u"moravel"_s).clear(); }

  void startState() {
    Fixture f;
    QCOMPARE(f.window.windowTitle(), u"Moravel"_s);
    // 768×270 is the central area's design size; the minimum equals it and the window height
    // equals the minimum hint, so a new window opens at its smallest.
    QCOMPARE(f.window.centralWidget()->size(), QSize(768, 270));
    // The design size is the smallest; the window grows and can be maximized.
    QCOMPARE(f.window.centralWidget()->minimumSize(), QSize(768, 270));
    QCOMPARE(f.window.minimumSizeHint().height(), f.window.height());
    QVERIFY(f.window.maximumWidth() > 4000);
    QVERIFY(f.window.windowFlags() & Qt::WindowMaximizeButtonHint);
    QCOMPARE(f.window.ProgramFolder(), f.folder.path());

    QVERIFY(f.window.welcomePage()->isVisible());
    QCOMPARE(f.visibleJobPages(), 0);
    for (const Page each : {Page::Pictures, Page::Audio, Page::Settings, Page::Recording}) {
      // All four job pages share one place, 505×249 at x 256, right of the tree and over the
      // welcome page.
      QCOMPARE(f.window.jobPage(each)->geometry(), QRect(256, 0, 505, 249));
    }

    QTreeWidget* tree = f.window.treeView();
    QCOMPARE(tree->topLevelItemCount(), 2);
    const QStringList video{u"Выбор картинок"_s, u"Выбор аудио"_s, u"Настройки видео"_s, u"Запись"_s, u"Просмотр"_s};
    const QStringList help{u"Справка"_s, u"О программе"_s, u"Посетить сайт"_s};
    const std::pair<QString, QStringList> roots[] = {{u"Создание видео"_s, video}, {u"Помощь"_s, help}};
    for (int i = 0; i < 2; ++i) {
      QTreeWidgetItem* root = tree->topLevelItem(i);
      QCOMPARE(root->text(0), roots[i].first);
      QVERIFY(!root->isExpanded());
      QVERIFY(!root->icon(0).isNull());
      QStringList children;
      for (int c = 0; c < root->childCount(); ++c) children << root->child(c)->text(0);
      QCOMPARE(children, roots[i].second);
    }
    QCOMPARE(f.window.imageList().count(), 24);

    QVERIFY(f.window.statusPanel()->text().isEmpty());
    // Nothing runs while the program waits: no timer polls.
    for (const QTimer* timer : f.window.findChildren<QTimer*>()) {
      // The about form is exempt: its fade timer runs only while the form is shown, as
      // aboutFromTreeAndMenu checks.
      if (timer->parent() != f.window.aboutForm()) QVERIFY2(!timer->isActive(), qPrintable(timer->objectName()));
    }

    // A new job, the same as moravel-record's, shown where it lives.
    const run::RecordingPlan& job = f.window.job();
    // A default-constructed RecordingPlan serves as the reference, so these checks follow the
    // defaults instead of repeating them.
    const run::RecordingPlan fresh;
    QCOMPARE(job.job.width, fresh.job.width);
    QCOMPARE(job.job.height, fresh.job.height);
    QCOMPARE(job.job.frameTimeMs, fresh.job.frameTimeMs);
    QCOMPARE(job.pixelFormat, fresh.pixelFormat);
    QCOMPARE(job.quality, fresh.quality);
    QCOMPARE(job.compressor, fresh.compressor);
    QVERIFY(job.job.pictures.empty() && job.job.soundtrack.empty() && job.job.target.empty());
    QVERIFY(job.job.framing == Framing::Fit && job.job.onTheFly);
    const SettingsPage& settings = *f.window.settingsPage();
    // 800×600, 1000 ms and the three combo texts are what the settings page shows for that default
    // job.
    QCOMPARE(settings.frameWidth(), 800);
    QCOMPARE(settings.frameHeight(), 600);
    QCOMPARE(settings.frameTime(), 1000);
    QCOMPARE(settings.ComboBox1()->currentText(), u"32 Bit"_s);
    QCOMPARE(settings.ComboBox3()->currentText(), u"Очень высокое"_s);
    QCOMPARE(settings.ComboBox2()->currentText(), u"No Compression"_s);
    // The writer exists from the start; the quit slots check that it is gone before the program
    // ends.
    QVERIFY(f.window.aviWriter() != nullptr);

    QVERIFY(f.window.aboutForm() != nullptr && !f.window.aboutForm()->isVisible());
    QVERIFY(f.desktop.messages.isEmpty());
  }

  void menuBar() {
    Fixture f;
    const struct {
      const char* menu;
      QString caption;
      QStringList items;
      QStringList shortcuts;
    } menus[] = {
        {"N1", u"Файл"_s, {u"Открыть проект"_s, u"Сохранить проект как"_s, u"Выйти"_s}, {u"Ctrl+O"_s, u"Ctrl+S"_s, u"Ctrl+X"_s}},
        {"avi1", u"Создание видео"_s,
         {u"Выбор картинок"_s, u"Выбор аудио"_s, u"Настройки видео"_s, u"Запись..."_s, u"Просмотр"_s,
          u"Подогнать под музыку"_s},
         {u"Ctrl+Q"_s, u"Ctrl+W"_s, u"Ctrl+E"_s, u"Ctrl+R"_s, u"Ctrl+T"_s, u"Ctrl+M"_s}},
        {"N8", u"Помощь"_s, {u"Справка"_s, u"Домашняя страница"_s, u"Написать нам письмо"_s, u"О программе"_s},
         {u"F1"_s, QString(), QString(), QString()}},
    };
    // Compared by position: the first three top-level actions carry menus N1, avi1 and N8 in that
    // order, and each item has an icon, is no separator, and has the given portable shortcut text,
    // empty where it has none.
    const QList<QAction*> top = f.window.menuBar()->actions();
    QCOMPARE(top.size(), 3);
    for (int m = 0; m < 3; ++m) {
      QMenu* menu = top[m]->menu();
      QCOMPARE(menu->objectName(), QString::fromLatin1(menus[m].menu));
      QCOMPARE(menu->title(), menus[m].caption);
      QStringList items, shortcuts;
      for (QAction* item : menu->actions()) {
        QVERIFY(!item->isSeparator());
        QVERIFY(!item->icon().isNull());
        items << item->text();
        shortcuts << item->shortcut().toString(QKeySequence::PortableText);
      }
      QCOMPARE(items, menus[m].items);
      QCOMPARE(shortcuts, menus[m].shortcuts);
    }
  }

  // Each row starts on from and must land on to by one path; target is a tree entry text, a
  // 1-based wizard button number or a key sequence. The help-root row and the same-page row check
  // that the input changes nothing.
  void navigation_data() {
    QTest::addColumn<Path>("path");
    QTest::addColumn<QString>("target");  // entry text, button number or key
    QTest::addColumn<Page>("from");
    QTest::addColumn<Page>("to");
    QTest::newRow("tree pictures") << Path::Tree << u"Выбор картинок"_s << Page::Recording << Page::Pictures;
    QTest::newRow("tree audio") << Path::Tree << u"Выбор аудио"_s << Page::Welcome << Page::Audio;
    QTest::newRow("tree settings") << Path::Tree << u"Настройки видео"_s << Page::Audio << Page::Settings;
    QTest::newRow("tree recording") << Path::Tree << u"Запись"_s << Page::Settings << Page::Recording;
    QTest::newRow("tree welcome") << Path::Tree << u"Создание видео"_s << Page::Recording << Page::Welcome;
    QTest::newRow("tree help root changes nothing") << Path::Tree << u"Помощь"_s << Page::Audio << Page::Audio;
    QTest::newRow("button 1") << Path::WizardButton << u"1"_s << Page::Welcome << Page::Pictures;
    QTest::newRow("button 2") << Path::WizardButton << u"2"_s << Page::Welcome << Page::Audio;
    QTest::newRow("button 3") << Path::WizardButton << u"3"_s << Page::Welcome << Page::Settings;
    QTest::newRow("button 4") << Path::WizardButton << u"4"_s << Page::Welcome << Page::Recording;
    QTest::newRow("Ctrl+Q") << Path::Shortcut << u"Ctrl+Q"_s << Page::Recording << Page::Pictures;
    QTest::newRow("Ctrl+W") << Path::Shortcut << u"Ctrl+W"_s << Page::Welcome << Page::Audio;
    QTest::newRow("Ctrl+E") << Path::Shortcut << u"Ctrl+E"_s << Page::Pictures << Page::Settings;
    QTest::newRow("Ctrl+R") << Path::Shortcut << u"Ctrl+R"_s << Page::Settings << Page::Recording;
    QTest::newRow("same page again") << Path::Shortcut << u"Ctrl+R"_s << Page::Recording << Page::Recording;
  }
  void navigation() {
    QFETCH(Path, path);
    QFETCH(QString, target);
    QFETCH(Page, from);
    QFETCH(Page, to);
    Fixture f;
    // ShowPage puts the window on the start page directly, without going through any of the tested
    // paths.
    f.window.ShowPage(from);
    QCOMPARE(f.page(), from);
    switch (path) {
      case Path::Tree:
        f.clickEntry(target);
        QCOMPARE(f.window.treeView()->currentItem()->text(0), target);
        break;
      case Path::WizardButton:
        // Rows number the buttons from 1, while wizardButton takes a 0-based index.
        QTest::mouseClick(f.window.welcomePage()->wizardButton(target.toInt() - 1), Qt::LeftButton);
        break;
      case Path::Shortcut:
        QTest::keySequence(&f.window, QKeySequence(target));
        break;
    }
    QCOMPARE(f.page(), to);
    QVERIFY(f.visibleJobPages() <= 1);
    // The welcome page stays visible under whichever job page is shown: job pages cover it rather
    // than replace it.
    QVERIFY(f.window.welcomePage()->isVisible());
    QVERIFY(f.window.statusPanel()->text().isEmpty());
    QVERIFY(f.desktop.messages.isEmpty());
  }

  void jobPagesCoverTheWelcomePage() {
    Fixture f;
    for (const Page each : {Page::Pictures, Page::Audio, Page::Settings, Page::Recording}) {
      f.window.ShowPage(each);
      const QRect place = f.window.jobPage(each)->geometry();
      // The page's rectangle is grabbed once with the welcome page shown and once with it hidden;
      // identical pixels mean nothing of the welcome page shows through.
      const QImage covered = f.window.centralWidget()->grab(place).toImage();
      f.window.welcomePage()->hide();
      const QImage alone = f.window.centralWidget()->grab(place).toImage();
      f.window.welcomePage()->show();
      QCOMPARE(covered, alone);
    }
  }

  void keyboardSelectionStartsNothing() {
    Fixture f;
    QTreeWidget* tree = f.window.treeView();
    tree->setFocus();
    tree->setCurrentItem(f.entry(u"Настройки видео"_s));
    // Moving the current item with the arrow key only selects; the page changes only on the click
    // that follows.
    QTest::keyClick(tree, Qt::Key_Down);
    QCOMPARE(tree->currentItem()->text(0), u"Запись"_s);
    QCOMPARE(f.page(), Page::Welcome);
    f.clickEntry(u"Запись"_s);
    QCOMPARE(f.page(), Page::Recording);
  }

  // The tree marks the page on show, however it was reached.
  void treeMarksShownPage_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("entry");
    QTest::newRow("Ctrl+Q") << u"Ctrl+Q"_s << u"Выбор картинок"_s;
    QTest::newRow("Ctrl+W") << u"Ctrl+W"_s << u"Выбор аудио"_s;
    QTest::newRow("Ctrl+E") << u"Ctrl+E"_s << u"Настройки видео"_s;
    QTest::newRow("Ctrl+R") << u"Ctrl+R"_s << u"Запись"_s;
  }
  void treeMarksShownPage() {
    QFETCH(QString, keys);
    QFETCH(QString, entry);
    Fixture f;
    QTreeWidget* tree = f.window.treeView();
    QTest::keySequence(&f.window, QKeySequence(keys));
    QVERIFY(tree->currentItem() != nullptr);
    QCOMPARE(tree->currentItem()->text(0), entry);
    QVERIFY(tree->currentItem()->isSelected());
    QVERIFY(tree->currentItem()->parent()->isExpanded());
    // On the welcome page the current item returns to the root "Создание видео", which stands for
    // that page in the tree.
    f.window.ShowPage(Page::Welcome);
    QCOMPARE(tree->currentItem()->text(0), u"Создание видео"_s);
  }

  void previewFromEveryPath() {
    // Tree, menu shortcut and the fifth wizard button behave alike.
    const std::function<void(Fixture&)> paths[] = {
        [](Fixture& f) { f.clickEntry(u"Просмотр"_s); },
        [](Fixture& f) { QTest::keySequence(&f.window, QKeySequence(u"Ctrl+T"_s)); },
        [](Fixture& f) { QTest::mouseClick(f.window.welcomePage()->wizardButton(4), Qt::LeftButton); },
    };
    // Each path runs in its own Fixture. The first preview, with no target, warns; Button5Click
    // then takes the queued name, and the second preview opens that path with no further message
    // and leaves the page on Welcome.
    for (const auto& preview : paths) {
      Fixture f;
      preview(f);
      QCOMPARE(f.lastWarning(), u"Вы не создали видео файл!"_s);
      QVERIFY(f.desktop.openedPaths.isEmpty());
      f.desktop.chosenFiles.append({u"/tmp/holiday video.avi"_s});
      f.window.recordingPage()->Button5Click();
      preview(f);
      QCOMPARE(f.desktop.messages.size(), 1);
      QCOMPARE(f.desktop.openedPaths, QList<QString>{u"/tmp/holiday video.avi"_s});
      QCOMPARE(f.page(), Page::Welcome);
    }
  }

  void helpFoundAndMissing() {
    Fixture f;
    const QString help = f.folder.path() + u"/Help.html"_s;
    QFile file(help);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // F1, a click, and a second click on the now selected entry each open the file: three opens of
    // the same path.
    QTest::keyClick(&f.window, Qt::Key_F1);
    f.clickEntry(u"Справка"_s);
    f.clickEntry(u"Справка"_s);  // clicking the selected entry runs it again
    QCOMPARE(f.desktop.openedPaths, (QList<QString>{help, help, help}));
    QVERIFY(f.desktop.messages.isEmpty());

    QVERIFY(QFile::remove(help));
    QTest::keyClick(&f.window, Qt::Key_F1);
    // With the file removed, F1 and the tree both warn and open nothing, so the open count stays
    // at three.
    QCOMPARE(f.lastWarning(), u"Не найден файл помощи!"_s);
    f.clickEntry(u"Справка"_s);
    QCOMPARE(f.desktop.messages.size(), 2);
    QCOMPARE(f.lastWarning(), u"Не найден файл помощи!"_s);
    QCOMPARE(f.desktop.openedPaths.size(), 3);
    // A folder of that name is not a help file.
    QVERIFY(QDir(f.folder.path()).mkdir(u"Help.html"_s));
    QTest::keyClick(&f.window, Qt::Key_F1);
    // A folder named Help.html gives a third warning, so the lookup requires a file, not just an
    // existing path.
    QCOMPARE(f.desktop.messages.size(), 3);
  }

  void webLinks() {
    Fixture f;
    f.clickEntry(u"Посетить сайт"_s);
    f.action("N10")->trigger();
    f.action("N11")->trigger();
    // The tree entry and N10 both open the home page and N11 the mail address; all go to
    // openedUrls, never openedPaths.
    QCOMPARE(f.desktop.openedUrls, (QList<QUrl>{homePageUrl(), homePageUrl(), mailUrl()}));
    QVERIFY(homePageUrl().isValid() && homePageUrl().scheme().startsWith(u"http"_s));
    QCOMPARE(mailUrl().scheme(), u"mailto"_s);
    QVERIFY(mailUrl().path().contains(u'@'));
    QVERIFY(f.desktop.openedPaths.isEmpty());
  }

  void aboutFromTreeAndMenu() {
    Fixture f;
    bool timerOnWhileShown = false;
    // whileModal runs while the fake desktop holds the dialog, so it sees the fade timer in its
    // shown state.
    f.desktop.whileModal = [&](QDialog& dialog) { timerOnWhileShown = static_cast<TForm1&>(dialog).fadeTimer()->isActive(); };
    f.clickEntry(u"О программе"_s);
    QVERIFY(timerOnWhileShown);
    f.clickEntry(u"О программе"_s);
    f.action("N15")->trigger();
    // Two tree clicks and N15 give three modal runs of the same about form, which ends hidden with
    // its timer stopped and the page unchanged.
    QCOMPARE(f.desktop.modalRuns.size(), 3);
    for (QDialog* run : f.desktop.modalRuns) QCOMPARE(run, f.window.aboutForm());
    QVERIFY(!f.window.aboutForm()->isVisible());
    QVERIFY(!f.window.aboutForm()->fadeTimer()->isActive());
    QCOMPARE(f.page(), Page::Welcome);
  }

  void saveCaptionFollowsProjectName() {
    Fixture f;
    QAction* save = f.action("N16");
    QCOMPARE(save->text(), u"Сохранить проект как"_s);
    f.window.picturesPage()->setPictures({u"/p/a.jpg"_s});
    f.desktop.chosenFiles.append({f.folder.path() + u"/trip.mrv"_s});
    // The queued name is consumed by the save dialog; after saving under it, N16 is renamed from
    // "save as" to plain save.
    save->trigger();
    QCOMPARE(f.window.projectCommands()->projectPath(), f.folder.path() + u"/trip.mrv"_s);
    QCOMPARE(save->text(), u"Сохранить"_s);
  }

  void writerProgressServesPendingEvents() {
    Fixture f;
    TAviComposer* writer = f.window.aviWriter();
    QVERIFY(writer->OnProgress);
    // The zero-delay timer queues N5Click, and OnProgress is called directly at 20; the page being
    // Settings afterwards shows that the progress callback processed the pending event, and abort
    // stays false.
    QTimer::singleShot(0, &f.window, [&] { f.window.N5Click(); });
    bool abort = false;
    writer->OnProgress(*writer, 20, abort);
    QCOMPARE(f.page(), Page::Settings);
    QVERIFY(!abort);
  }

  // A larger window gives the room to the picture list, the tree and the soundtrack's path;
  // what lies right of or below them moves along; back at the design size every control is
  // where it was.
  void growsByStretchRules() {
    Fixture f;
    // A hidden page follows the window once it is shown, so each is looked at on show.
    const auto geometries = [&f] {
      QMap<QWidget*, QRect> all;
      for (const Page page : {Page::Welcome, Page::Pictures, Page::Audio, Page::Settings, Page::Recording}) {
        f.window.ShowPage(page);
        for (QWidget* each : f.window.centralWidget()->findChildren<QWidget*>()) {
          if (each->isVisible() && !all.contains(each)) all.insert(each, each->geometry());
        }
      }
      return all;
    };
    const QMap<QWidget*, QRect> designed = geometries();
    const QSize design = f.window.size();
    // Adding 200×150 takes the central area from 768×270 to 968×420; the layout settles
    // asynchronously, so the size is awaited with QTRY.
    f.window.resize(design + QSize(200, 150));
    QTRY_COMPARE(f.window.centralWidget()->size(), QSize(968, 420));
    const QMap<QWidget*, QRect> grown = geometries();
    const auto at = [&f, &grown](const char* name) {
      return grown.value(f.window.findChild<QWidget*>(QString::fromLatin1(name)));
    };
    // The tree keeps its width and grows 150 in height (249 + 150 = 399); the status bar moves
    // down 150 and spans the full 968.
    QCOMPARE(at("TreeView1"), QRect(0, 0, 249, 399));
    QCOMPARE(at("StatusBar1"), QRect(0, 401, 968, 19));
    for (const Page each : {Page::Pictures, Page::Audio, Page::Settings, Page::Recording}) {
      // Job pages take all of the extra size: 505 + 200 = 705 wide and 249 + 150 = 399 high.
      QCOMPARE(f.window.jobPage(each)->geometry(), QRect(256, 0, 705, 399));
    }
    // The picture list grows both ways, the summary beneath it moves down, SpeedButton8 moves
    // right, and Button4 moves right and down.
    QCOMPARE(at("ListBox1"), QRect(8, 22, 649, 318));
    QCOMPARE(at("PicturesSummary"), QRect(8, 342, 649, 17));
    QCOMPARE(at("SpeedButton8"), QRect(667, 72, 25, 33));
    QCOMPARE(at("Button4"), QRect(560, 366, 137, 25));
    // pathedit only widens by 200, Button8 to its right shifts by 200, and Button3 on the settings
    // page keeps its place.
    QCOMPARE(at("pathedit"), designed.value(f.window.findChild<QWidget*>(u"pathedit"_s)).adjusted(0, 0, 200, 0));
    QCOMPARE(at("Button8"), designed.value(f.window.findChild<QWidget*>(u"Button8"_s)).translated(200, 0));
    QCOMPARE(at("Button3"), designed.value(f.window.findChild<QWidget*>(u"Button3"_s)));  // settings stay put

    // Back at the design size every recorded control must be exactly where it first was.
    f.window.resize(design);
    QTRY_COMPARE(f.window.centralWidget()->size(), QSize(768, 270));
    const QMap<QWidget*, QRect> after = geometries();
    for (auto it = designed.begin(); it != designed.end(); ++it) {
      QVERIFY2(after.value(it.key()) == it.value(), qPrintable(it.key()->objectName()));
    }
  }

  // The next run opens at the size and place the window was closed at.
  void remembersSizeAndPlace() {
    QSize closedAt;
    {
      // The first window lives in its own scope; it is resized by 120×80 to 888×350 and closed,
      // which stores its size in settings_ for the second Fixture to read.
      Fixture f;
      f.window.resize(f.window.size() + QSize(120, 80));
      QTRY_COMPARE(f.window.centralWidget()->size(), QSize(888, 350));
      closedAt = f.window.size();
      f.window.close();
    }
    Fixture again;
    QCOMPARE(again.window.size(), closedAt);
    QCOMPARE(again.window.centralWidget()->size(), QSize(888, 350));
  }

  void roundButtonStartsTheWizard() {
    Fixture f;
    QToolButton* start = f.window.welcomePage()->startButton();
    QVERIFY(start->isVisible());
    QCOMPARE(start->geometry(), QRect(376, 64, 129, 129));
    // The round start button at 376,64 opens the first wizard page, Pictures.
    QTest::mouseClick(start, Qt::LeftButton);
    QCOMPARE(f.page(), Page::Pictures);
  }

  void quitReleasesWriterFirst() {
    Fixture f;
    // N17 ends the program once, and the recorded ending already sees a null writer.
    f.action("N17")->trigger();
    QCOMPARE(f.endings, 1);
    QVERIFY(f.writerGoneAtEnd);
  }

  // Ctrl+X cuts in a box whose text can be edited and ends the program everywhere else.
  void quitShortcutAndCut_data() {
    // Editable rows expect no ending and an empty box; read-only rows expect one ending with 800
    // still shown.
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<int>("endings");
    QTest::addColumn<QString>("textAfter");
    QTest::newRow("editable box cuts") << false << 0 << QString();
    QTest::newRow("read-only box quits") << true << 1 << u"800"_s;
  }
  void quitShortcutAndCut() {
    QFETCH(bool, readOnly);
    Fixture f;
    f.window.ShowPage(Page::Settings);
    // The spin box is added to the settings page for this slot only, given focus, and sent Ctrl+A
    // then Ctrl+X.
    auto* number = new QSpinBox(f.window.settingsPage());
    number->setGeometry(8, 40, 89, 24);
    number->setRange(0, 1024);
    number->setValue(800);
    number->setReadOnly(readOnly);
    number->show();
    number->setFocus();
    QTRY_VERIFY(number->hasFocus());
    QTest::keyClick(number, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(number, Qt::Key_X, Qt::ControlModifier);
    QTEST(f.endings, "endings");
    QTEST(number->text(), "textAfter");
    // When the box is editable, the cut puts the selected 800 on the clipboard.
    if (!readOnly) QCOMPARE(QGuiApplication::clipboard()->text(), u"800"_s);
  }

  // Every way of ending the program asks before a changed job is lost; Save saves first and
  // ends only once the project is written, Cancel and a cancelled save dialog stay.
  void endingAsksAboutChangedJob_data() {
    QTest::addColumn<int>("way");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<QList<MessageAnswer>>("answers");
    QTest::addColumn<bool>("chooseProject");
    QTest::addColumn<bool>("ends");
    QTest::addColumn<bool>("saved");
    // Four ways times five answers give twenty rows; without chooseProject no file name is queued,
    // so the save dialog counts as cancelled.
    const char* ways[] = {"menu", "shortcut", "close box", "session"};
    for (int way = 0; way < 4; ++way) {
      const auto row = [&](const char* name) -> QTestData& { return QTest::addRow("%s, %s", ways[way], name); };
      row("unchanged") << way << false << QList<MessageAnswer>{} << false << true << false;
      row("save") << way << true << QList<MessageAnswer>{MessageAnswer::Save} << true << true << true;
      row("save dialog cancelled") << way << true << QList<MessageAnswer>{MessageAnswer::Save} << false << false << false;
      row("don't save") << way << true << QList<MessageAnswer>{MessageAnswer::Discard} << false << true << false;
      row("cancel") << way << true << QList<MessageAnswer>{MessageAnswer::Cancel} << false << false << false;
    }
  }
  void endingAsksAboutChangedJob() {
    QFETCH(int, way);
    QFETCH(bool, changed);
    QFETCH(QList<MessageAnswer>, answers);
    QFETCH(bool, chooseProject);
    QFETCH(bool, ends);
    QFETCH(bool, saved);
    Fixture f;
    const QString project = f.folder.path() + u"/job.mrv"_s;
    if (changed) f.window.picturesPage()->setPictures({u"/p/a.jpg"_s, u"/p/b.jpg"_s});
    f.desktop.answers = answers;
    if (chooseProject) f.desktop.chosenFiles.append({project});
    bool agreed = false;
    switch (way) {
      case 0: f.action("N17")->trigger(); break;
      case 1: QTest::keySequence(&f.window, QKeySequence(u"Ctrl+X"_s)); break;
      case 2: f.window.close(); break;
      default: agreed = f.window.agreeToEnd(); break;
    }
    // How an ending shows depends on the way: the first two call the recorded ending, the close
    // box hides the window, and the session way returns agreeToEnd's answer.
    const bool ended = way < 2 ? f.endings == 1 : way == 2 ? !f.window.isVisible() : agreed;
    QCOMPARE(ended, ends);
    // The question is asked exactly once for a changed job and never for an unchanged one.
    QCOMPARE(f.desktop.texts(MessageKind::SaveChanges),
             changed ? QList<QString>{u"Сохранить изменения в проекте?"_s} : QList<QString>{});
    QCOMPARE(QFile::exists(project), saved);
    // After a save the written project becomes the baseline, so the job no longer counts as
    // changed.
    if (saved) QVERIFY(!f.window.projectCommands()->jobChanged());
  }

  // The job counts as changed only against what was last saved or opened: saving, opening and
  // undoing an edit leave nothing to ask; "Don't save" is not asked again for the same job.
  void changedSinceSavedOrOpened() {
    Fixture f;
    ProjectCommands& commands = *f.window.projectCommands();
    QVERIFY(!commands.jobChanged());
    f.window.picturesPage()->setPictures({u"/p/a.jpg"_s});
    QVERIFY(commands.jobChanged());
    const QString project = f.folder.path() + u"/one.mrv"_s;
    f.desktop.chosenFiles.append({project});
    f.action("N16")->trigger();
    QVERIFY(!commands.jobChanged());

    f.window.job().job.frameTimeMs = 250;
    QVERIFY(commands.jobChanged());
    // Going back to the saved 1000 ms clears the change, so the job is compared with the saved one
    // rather than marked by a flag.
    f.window.job().job.frameTimeMs = 1000;
    QVERIFY(!commands.jobChanged());

    f.window.picturesPage()->setPictures({u"/p/a.jpg"_s, u"/p/b.jpg"_s});
    // openProject runs asynchronously; while it is opening the job is not reported as changed, and
    // afterwards the opened one-picture job is the new baseline.
    commands.openProject(project);
    QVERIFY(!commands.jobChanged());  // still taking the project in
    QTRY_VERIFY(!commands.isOpening());
    QVERIFY(!commands.jobChanged());
    QCOMPARE(f.window.job().job.pictures.size(), std::size_t{1});

    f.window.job().job.frameTimeMs = 40;
    f.desktop.answers = {MessageAnswer::Discard};
    // After a Discard answer, the same job is not asked about again; the edit to 41 ms makes a new
    // job, which is asked about again and refused by Cancel.
    QVERIFY(f.window.agreeToEnd());
    QVERIFY(f.window.agreeToEnd());
    QCOMPARE(f.desktop.texts(MessageKind::SaveChanges).size(), 1);
    f.window.job().job.frameTimeMs = 41;
    f.desktop.answers = {MessageAnswer::Cancel};
    QVERIFY(!f.window.agreeToEnd());
    QCOMPARE(f.desktop.texts(MessageKind::SaveChanges).size(), 2);
  }

  void quitFromInsideLongHandler() {
    Fixture f;
    bool handlerWentOn = false;
    // Ctrl+X inside handle() reaches the recorded ending, and because the fixture only records it,
    // control comes back and the handler finishes.
    f.window.handle([&] {
      QTest::keySequence(&f.window, QKeySequence(u"Ctrl+X"_s));
      handlerWentOn = true;  // only the recorded ending returns here
    });
    QCOMPARE(f.endings, 1);
    QVERIFY(f.writerGoneAtEnd);
    QVERIFY(handlerWentOn);
  }

  void closeWaitsForRunningHandler() {
    Fixture f;
    bool visibleAfterCloseRequest = false;
    // A close requested inside a running handler waits for it: the window is still visible after
    // processing events and hides once the handler returns, without calling the ending.
    f.window.handle([&] {
      f.window.close();
      QCoreApplication::processEvents();
      visibleAfterCloseRequest = f.window.isVisible();
    });
    QVERIFY(visibleAfterCloseRequest);
    QTRY_VERIFY(!f.window.isVisible());
    QCOMPARE(f.endings, 0);
  }

  void failureInHandlerShowsStandardErrorBox() {
    Fixture f;
    // handle() catches the EngineError and shows one error box captioned Moravel and owned by the
    // window, with a full stop added to the text.
    f.window.handle([] { throw EngineError("Pixelformat not supported"); });
    QCOMPARE(f.desktop.messages.size(), 1);
    const auto& box = f.desktop.messages.first();
    QCOMPARE(box.kind, MessageKind::Error);
    QCOMPARE(box.caption, u"Moravel"_s);
    QCOMPARE(box.owner, &f.window);
    QCOMPARE(box.text, u"Pixelformat not supported."_s);
    // The window goes on working.
    QTest::keySequence(&f.window, QKeySequence(u"Ctrl+W"_s));
    QCOMPARE(f.page(), Page::Audio);
  }

  // Assistive tools find every control of every page by what it says: each one that can be
  // operated or read has a name through Qt's accessibility interface.
  void everyControlHasAnAccessibleName() {
    Fixture f;
    QStringList unnamed;
    for (const Page page : {Page::Welcome, Page::Pictures, Page::Audio, Page::Settings, Page::Recording}) {
      f.window.ShowPage(page);
      for (QWidget* control : f.window.findChildren<QWidget*>()) {
        // Buttons, spin boxes, combo boxes, item views, line edits and progress bars count as
        // controls. Children of spin or combo boxes are skipped because the outer control carries
        // the name.
        const bool operable = qobject_cast<QAbstractButton*>(control) || qobject_cast<QAbstractSpinBox*>(control) ||
                              qobject_cast<QComboBox*>(control) || qobject_cast<QAbstractItemView*>(control) ||
                              qobject_cast<QLineEdit*>(control) || qobject_cast<QProgressBar*>(control);
        if (!operable || !control->isVisible() || qobject_cast<QAbstractSpinBox*>(control->parentWidget()) ||
            qobject_cast<QComboBox*>(control->parentWidget())) {
          continue;
        }
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
        if (face == nullptr || face->text(QAccessible::Name).trimmed().isEmpty()) {
          // An unnamed control is listed by its object name, or by its class name when it has
          // none, and duplicates are removed before the check.
          unnamed.append(control->objectName().isEmpty() ? QString::fromLatin1(control->metaObject()->className())
                                                        : control->objectName());
        }
      }
    }
    unnamed.removeDuplicates();
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u", "_s)));
    // The wizard buttons are named after the page they open.
    QCOMPARE(QAccessible::queryAccessibleInterface(f.window.welcomePage()->wizardButton(2))->text(QAccessible::Name),
             u"Настройки видео"_s);
  }
};

QTEST_MAIN(MainWindowTest)
#include "tst_main_window.moc"
