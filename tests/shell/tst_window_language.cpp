// The window's language: which one the locale settings choose, the window's texts in English
// and, with no translations installed, exactly the Russian originals, and the help page of
// each language.
#include <QtTest>

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <functional>
#include <map>

#include "job/pages/pictures_page.h"
#include "job/pages/recording_page.h"
#include "job/pages/settings_page.h"
#include "shell/about_form.h"
#include "shell/language.h"
#include "shell/main_form.h"
#include "shell/program_folder.h"
#include "shell/start_request.h"
#include "shell/status_hints.h"
#include "tests/support/fake_desktop.h"

using namespace moravel;
using namespace Qt::StringLiterals;

// Lets Language serve as a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(moravel::Language)

namespace {

// A main window built in the language spoken at the time, its program file in a fresh folder.
struct Fixture {
  // Members are built in declaration order, so the folder and desktop exist before the window
  // takes the folder's path and the desktop reference.
  QTemporaryDir folder;
  testing::FakeDesktop desktop;
  TMainForm window{desktop, folder.path() + u"/moravel"_s};

  Fixture() { window.setEndProgram([] {}); }

  template <class Control>
  Control* find(const char* name) const {
    // Searches all descendants by object name; returns null when no child of that type has that
    // name.
    return window.findChild<Control*>(QString::fromLatin1(name));
  }
  // Empty when no message box was shown, so rows expecting no warning compare against an empty
  // string.
  QString lastMessage() const { return desktop.messages.isEmpty() ? QString() : desktop.messages.last().text; }
  // Leaves an empty file, since existence is all the help lookup needs. A failing QVERIFY returns
  // only from this helper, though it still records the failure.
  void writeFile(const QString& name) const {
    QFile file(folder.path() + u'/' + name);
    QVERIFY(file.open(QIODevice::WriteOnly));
  }
};

using Reading = std::function<QString(Fixture&)>;

// One text of the window in both languages, and how to read it off a window.
struct Text {
  const char* what;
  QString russian;
  QString english;
  // Runs on a freshly built Fixture; some readings drive the window first and then read the
  // message it produced.
  Reading read;
};

QList<Text> texts() {
  return {
      {"main window caption", u"Moravel"_s, u"Moravel"_s, [](Fixture& f) { return f.window.windowTitle(); }},
      {"page caption", u"Выбор и добавление картинок"_s, u"Choosing and adding pictures"_s,
       [](Fixture& f) { return f.window.picturesPage()->title(); }},
      {"button", u"Начать запись"_s, u"Start recording"_s,
       [](Fixture& f) { return f.find<QPushButton>("Button6")->text(); }},
      {"label", u"Время кадра(сек)"_s, u"Frame time (ms)"_s, [](Fixture& f) { return f.find<QLabel>("Label7")->text(); }},
      {"list entry", u"Очень высокое"_s, u"Very high"_s,
       [](Fixture& f) { return f.find<QComboBox>("ComboBox3")->itemText(1); }},
      {"data entry", u"  1 Bit "_s, u"  1 Bit "_s, [](Fixture& f) { return f.find<QComboBox>("ComboBox1")->itemText(0); }},
      {"menu", u"Создание видео"_s, u"Create video"_s, [](Fixture& f) { return f.find<QMenu>("avi1")->title(); }},
      {"menu item", u"Сохранить проект как"_s, u"Save project as"_s,
       [](Fixture& f) { return f.find<QAction>("N16")->text(); }},
      {"tree entry", u"Посетить сайт"_s, u"Visit the website"_s,
       [](Fixture& f) { return f.window.treeView()->topLevelItem(1)->child(2)->text(0); }},
      {"hint", u"Удалить выбранные картинки..."_s, u"Remove the selected pictures..."_s,
       [](Fixture&) { return StatusHints::hintFor(u"Button10"_s).value_or(QString()); }},
      {"refusal", u"Вы не создали видео файл!"_s, u"You have not created a video file!"_s,
       [](Fixture& f) {
         // A fresh window has made no video, so previewing must produce the refusal.
         f.window.PreviewVideo();
         return f.lastMessage();
       }},
      {"question", u"Вы уверены, что хотите очистить список?"_s, u"Are you sure you want to clear the list?"_s,
       [](Fixture& f) {
         // A picture is added first so the list is not empty. The fake desktop answers the
         // question with Yes by default.
         f.window.picturesPage()->appendPictures({u"/tmp/a.jpg"_s});
         f.window.picturesPage()->Button4Click();
         return f.lastMessage();
       }},
      {"message with a number", u"Проект \"x.mrv\" не загружен: размер кадра 9000 x 10 больше допустимого (8192 x 8192)."_s,
       u"The project \"x.mrv\" was not loaded: the frame size 9000 x 10 is larger than allowed (8192 x 8192)."_s,
       [](Fixture& f) {
         const QString project = f.folder.path() + u"/x.mrv"_s;
         QFile file(project);
         // If the project cannot be written, an empty string comes back and the row fails on the
         // comparison.
         if (!file.open(QIODevice::WriteOnly) || file.write("[Settings]\nWidth=9000\nHeight=10\n") < 0) return QString();
         file.close();
         StartRequest request;
         request.project = project;
         f.window.openAtStart(request);
         return f.lastMessage();
       }},
      {"About window", u"О программе Moravel"_s, u"About Moravel"_s,
       [](Fixture& f) { return f.window.aboutForm()->windowTitle(); }},
  };
}

}  // namespace

class WindowLanguageTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs after each test, so a test that switched to English does not leave it switched for the
  // next one.
  void cleanup() { speak(Language::Russian); }

  void languageRule_data() {
    QTest::addColumn<QStringList>("settings");  // NAME=value, one a setting
    QTest::addColumn<Language>("language");
    const Language ru = Language::Russian;
    const Language en = Language::English;
    QTest::newRow("nothing set") << QStringList() << ru;
    QTest::newRow("German") << QStringList{u"LANG=de_DE.UTF-8"_s} << en;
    QTest::newRow("English") << QStringList{u"LANG=en_US.UTF-8"_s} << en;
    QTest::newRow("Russian") << QStringList{u"LANG=ru_RU.UTF-8"_s} << ru;
    QTest::newRow("Russian, no territory") << QStringList{u"LANG=ru"_s} << ru;
    QTest::newRow("C") << QStringList{u"LANG=C"_s} << ru;
    QTest::newRow("C.UTF-8") << QStringList{u"LANG=C.UTF-8"_s} << ru;
    QTest::newRow("POSIX") << QStringList{u"LANG=POSIX"_s} << ru;
    // ru:en has Russian first, so Russian wins even though LANG says English.
    QTest::newRow("LANGUAGE first entry wins") << QStringList{u"LANGUAGE=ru:en"_s, u"LANG=en_US.UTF-8"_s} << ru;
    QTest::newRow("LANGUAGE over a Russian LANG") << QStringList{u"LANGUAGE=fr"_s, u"LANG=ru_RU.UTF-8"_s} << en;
    QTest::newRow("empty LANGUAGE is not set") << QStringList{u"LANGUAGE="_s, u"LANG=de_DE.UTF-8"_s} << en;
    QTest::newRow("LC_ALL over LANG") << QStringList{u"LC_ALL=en_GB"_s, u"LANG=ru_RU"_s} << en;
    QTest::newRow("LC_ALL=C over LANG") << QStringList{u"LC_ALL=C"_s, u"LANG=de_DE"_s} << ru;
    QTest::newRow("LC_MESSAGES over LANG") << QStringList{u"LC_MESSAGES=ru_RU.UTF-8"_s, u"LANG=en_US"_s} << ru;
    QTest::newRow("LC_ALL over LC_MESSAGES") << QStringList{u"LC_ALL=de_AT"_s, u"LC_MESSAGES=ru_RU"_s} << en;
    QTest::newRow("modifier") << QStringList{u"LANG=ru_UA@euro"_s} << ru;
  }
  void languageRule() {
    QFETCH(QStringList, settings);
    QFETCH(Language, language);
    std::map<QByteArray, QByteArray> environment;
    for (const QString& setting : settings) {
      const qsizetype equals = setting.indexOf(u'=');
      // The split is at the first '='. "LANGUAGE=" therefore stores an empty value, which the
      // lookup cannot tell from an unset name.
      environment[setting.left(equals).toUtf8()] = setting.mid(equals + 1).toUtf8();
    }
    // Names missing from the row read as an empty QByteArray. languageFor receives this lookup
    // instead of the process environment.
    const auto lookup = [&environment](const char* name) {
      const auto found = environment.find(name);
      return found == environment.end() ? QByteArray() : found->second;
    };
    QCOMPARE(languageFor(lookup), language);
  }

  void windowTexts_data() {
    QTest::addColumn<Language>("language");
    // Text has no declared metatype, so each row carries its position in texts() instead.
    QTest::addColumn<int>("text");  // its position in texts()
    const QList<Text> all = texts();
    for (const Language language : {Language::Russian, Language::English}) {
      for (int i = 0; i < all.size(); ++i) {
        // Tags read like "English: menu item", one row per language and text.
        QTest::addRow("%s: %s", language == Language::English ? "English" : "Russian", all[i].what) << language << i;
      }
    }
  }
  void windowTexts() {
    QFETCH(Language, language);
    QFETCH(int, text);
    speak(language);
    // Checking the switch separately tells a failed switch apart from a wrong text.
    QCOMPARE(spokenLanguage(), language);
    const Text shown = texts()[text];
    Fixture f;  // built after the language is chosen, as the program does
    // Example: the English "button" row expects "Start recording".
    QCOMPARE(shown.read(f), language == Language::English ? shown.english : shown.russian);
  }

  // The tree's entries run their commands by their text, in either language.
  void treeCommandsInEnglish() {
    speak(Language::English);
    Fixture f;
    // Only the Russian help file exists; English falls back to it, as the helpPage row "English
    // falls back" also expects.
    f.writeFile(u"Help.html"_s);
    QTreeWidget* tree = f.window.treeView();
    // Collapsed children have no visible rectangle to click, so the tree is expanded first.
    tree->expandAll();
    const auto click = [tree](const QString& text) {
      const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
      // The text must match exactly one item at any depth. A failure returns from this lambda
      // only, so the test goes on to its next check.
      QVERIFY2(found.size() == 1, qPrintable(text));
      QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(found.first()).center());
    };
    f.window.show();
    // The window must be shown and exposed before a click on the viewport reaches an item.
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    click(u"Video settings"_s);
    QVERIFY(f.window.settingsPage()->isVisible());
    click(u"Help topics"_s);
    QCOMPARE(f.desktop.openedPaths, QList<QString>{f.folder.path() + u"/Help.html"_s});
  }

  void helpPage_data() {
    QTest::addColumn<Language>("language");
    QTest::addColumn<QStringList>("files");  // the help files in the program folder
    // An empty opened means no path may be opened.
    QTest::addColumn<QString>("opened");      // empty: the missing-help warning instead
    QTest::addColumn<QString>("warning");
    const QStringList both{u"Help.html"_s, u"Help.en.html"_s};
    QTest::newRow("Russian") << Language::Russian << both << u"Help.html"_s << QString();
    QTest::newRow("English") << Language::English << both << u"Help.en.html"_s << QString();
    QTest::newRow("English falls back") << Language::English << QStringList{u"Help.html"_s} << u"Help.html"_s
                                        << QString();
    // The English file alone does not serve Russian, so the Russian warning is expected.
    QTest::newRow("Russian missing") << Language::Russian << QStringList{u"Help.en.html"_s} << QString()
                                     << u"Не найден файл помощи!"_s;
    QTest::newRow("English missing") << Language::English << QStringList() << QString()
                                     << u"The help file was not found!"_s;
  }
  void helpPage() {
    QFETCH(Language, language);
    QFETCH(QStringList, files);
    QFETCH(QString, opened);
    QFETCH(QString, warning);
    speak(language);
    Fixture f;
    for (const QString& file : files) f.writeFile(file);
    // The outcome is either exactly one opened path or none, plus the warning if one is expected.
    f.window.N9Click();
    QCOMPARE(f.desktop.openedPaths,
             opened.isEmpty() ? QList<QString>() : QList<QString>{f.folder.path() + u'/' + opened});
    QCOMPARE(f.lastMessage(), warning);
  }

  // The help files the build lays beside the program are there in both languages.
  void helpFilesBesideTheBuiltProgram() {
    for (const Language language : {Language::Russian, Language::English}) {
      // MORAVEL_BINARY_DIR names the build folder; both languages must have their help file there.
      const QString help = helpFileIn(QStringLiteral(MORAVEL_BINARY_DIR), language);
      QVERIFY2(QFileInfo(help).isFile(), qPrintable(help));
      QCOMPARE(QFileInfo(help).fileName(), language == Language::English ? u"Help.en.html"_s : u"Help.html"_s);
    }
  }
};

QTEST_MAIN(WindowLanguageTest)
#include "tst_window_language.moc"
