// Each kind of file dialog opens where a file of its kind was last chosen, also after a
// restart; a folder that is gone gives the home folder.
#include <QtTest>

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

#include "job/desktop/remembered_folders.h"
#include "job/pages/audio_page.h"
#include "job/pages/pictures_page.h"
#include "tests/support/fake_desktop.h"

using namespace moravel;
using namespace Qt::StringLiterals;

class RememberedFoldersTest : public QObject {
  Q_OBJECT

  QTemporaryDir settings_;

 private slots:
  void initTestCase() { QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings_.path()); }

  void rememberedPerKind() {
    QTemporaryDir files;
    QVERIFY(QDir(files.path()).mkpath(u"photos/2026"_s));
    QVERIFY(QDir(files.path()).mkpath(u"music"_s));
    QCOMPARE(RememberedFolders::folderFor(u"pictures"_s), QDir::homePath());

    RememberedFolders::remember(u"pictures"_s, files.filePath(u"photos/2026/a.jpg"_s));
    RememberedFolders::remember(u"soundtrack"_s, files.filePath(u"music/b.wav"_s));
    QCOMPARE(RememberedFolders::folderFor(u"pictures"_s), files.filePath(u"photos/2026"_s));
    QCOMPARE(RememberedFolders::folderFor(u"soundtrack"_s), files.filePath(u"music"_s));
    QCOMPARE(RememberedFolders::folderFor(u"project"_s), QDir::homePath());
    // Kept in the settings file, where the next run finds it.
    QSettings stored(QSettings::IniFormat, QSettings::UserScope, u"moravel"_s, u"moravel"_s);
    QCOMPARE(stored.value(u"folders/pictures"_s).toString(), files.filePath(u"photos/2026"_s));

    // A folder that no longer exists falls back to the home folder.
    QVERIFY(QDir(files.filePath(u"photos"_s)).removeRecursively());
    QCOMPARE(RememberedFolders::folderFor(u"pictures"_s), QDir::homePath());
  }

  void pagesAskForTheirKind() {
    testing::FakeDesktop desktop;
    QWidget window;
    run::RecordingPlan job;
    PicturesPage pictures(&window, desktop, job);
    AudioPage audio(&window, desktop, job);
    pictures.Button1Click();
    audio.Button2Click();
    QCOMPARE(desktop.fileRequests.size(), 2);
    QCOMPARE(desktop.fileRequests[0].folderKind, u"pictures"_s);
    QCOMPARE(desktop.fileRequests[1].folderKind, u"soundtrack"_s);
  }
};

QTEST_MAIN(RememberedFoldersTest)
#include "tst_remembered_folders.moc"
