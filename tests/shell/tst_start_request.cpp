// Starting with files, as a file manager starts the program: a project opens as the open
// command opens it; pictures go into the list in the order given.
#include <QtTest>

#include <QDir>
#include <QTemporaryDir>

#include "job/pages/pictures_page.h"
#include "job/pages/settings_page.h"
#include "job/commands/project_commands.h"
#include "shell/main_form.h"
#include "shell/start_request.h"
#include "tests/support/fake_desktop.h"

using namespace moravel;
using namespace Qt::StringLiterals;

class StartRequestTest : public QObject {
  Q_OBJECT

 private slots:
  // Each row gives the files as a file manager passes them, then the expected project, pictures
  // and ignored names. The rows cover these cases: empty input leaves all three empty; an
  // upper-case extension still counts as a project; a repeated picture stays in the list twice, in
  // the given order; only the first project is taken, and the later project and the earlier
  // picture are expected in ignored in that order; a relative name is made absolute against the
  // current directory.
  void fromFiles_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("project");
    QTest::addColumn<QStringList>("pictures");
    QTest::addColumn<QStringList>("ignored");
    QTest::newRow("nothing") << QStringList{} << QString() << QStringList{} << QStringList{};
    QTest::newRow("a project") << QStringList{u"/j/trip.mrv"_s} << u"/j/trip.mrv"_s << QStringList{} << QStringList{};
    QTest::newRow("upper-case extension") << QStringList{u"/j/TRIP.MRV"_s} << u"/j/TRIP.MRV"_s << QStringList{}
                                          << QStringList{};
    QTest::newRow("pictures in the order given")
        << QStringList{u"/p/b.jpg"_s, u"/p/a.bmp"_s, u"/p/b.jpg"_s} << QString()
        << QStringList{u"/p/b.jpg"_s, u"/p/a.bmp"_s, u"/p/b.jpg"_s} << QStringList{};
    QTest::newRow("the first project wins") << QStringList{u"/p/a.jpg"_s, u"/j/1.mrv"_s, u"/j/2.mrv"_s} << u"/j/1.mrv"_s
                                            << QStringList{} << QStringList{u"/j/2.mrv"_s, u"/p/a.jpg"_s};
    QTest::newRow("relative names") << QStringList{u"a.jpg"_s} << QString()
                                    << QStringList{QDir::current().absoluteFilePath(u"a.jpg"_s)} << QStringList{};
  }
  void fromFiles() {
    QFETCH(QStringList, files);
    QFETCH(QString, project);
    QFETCH(QStringList, pictures);
    QFETCH(QStringList, ignored);
    // The pictures in these rows need not exist, so the conversion is checked on names alone.
    const StartRequest request = startRequestFrom(files);
    QCOMPARE(request.project, project);
    QCOMPARE(request.pictures, pictures);
    QCOMPARE(request.ignored, ignored);
  }

  void windowOpensThem() {
    QTemporaryDir folder;
    QFile project(folder.filePath(u"trip.mrv"_s));
    QVERIFY(project.open(QIODevice::WriteOnly));
    // The project names its pictures without a folder, so the expected paths below only hold if
    // they are resolved beside the project file.
    project.write("[Images]\n1=sea.jpg\n2=boat.jpg\n[Settings]\nWidth=640\nHeight=480\n");
    project.close();
    // The pictures are there, beside the project: nothing to look for.
    for (const QString& name : {u"sea.jpg"_s, u"boat.jpg"_s}) {
      QFile picture(folder.filePath(name));
      QVERIFY(picture.open(QIODevice::WriteOnly));
    }

    testing::FakeDesktop desktop;
    // Both windows get a path inside the temporary folder, which QTemporaryDir removes when the
    // test ends.
    TMainForm window(desktop, folder.filePath(u"moravel"_s));
    window.show();
    window.openAtStart(startRequestFrom({project.fileName()}));
    // Opening a project can finish after openAtStart returns, so QTRY_VERIFY runs the event loop
    // until it is done or the default timeout runs out.
    QTRY_VERIFY(!window.projectCommands()->isOpening());
    QCOMPARE(window.picturesPage()->pictures(), (QStringList{folder.filePath(u"sea.jpg"_s), folder.filePath(u"boat.jpg"_s)}));
    QCOMPARE(window.settingsPage()->frameWidth(), 640);
    QCOMPARE(desktop.messages.size(), 1);
    // The message names the project by its base name, without the extension.
    QCOMPARE(desktop.messages[0].text, u"Проект \"trip\" успешно загружен!"_s);
    QVERIFY(window.picturesPage()->isVisible());

    // The second window shares the desktop, so the first message stays in desktop.messages.
    TMainForm second(desktop, folder.filePath(u"moravel"_s));
    second.show();
    second.openAtStart(startRequestFrom({u"/p/2.jpg"_s, u"/p/1.jpg"_s}));
    // This is checked at once, without QTRY, so a request with pictures only must be applied
    // during openAtStart itself; the order is kept even though /p/2.jpg sorts after /p/1.jpg.
    QCOMPARE(second.picturesPage()->pictures(), (QStringList{u"/p/2.jpg"_s, u"/p/1.jpg"_s}));
    // Focus is expected on the first entry, index 0.
    QCOMPARE(second.picturesPage()->focusEntry(), 0);
  }
};

QTEST_MAIN(StartRequestTest)
#include "tst_start_request.moc"
