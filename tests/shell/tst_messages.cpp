// The standard error box, the guard around handlers, and where the program looks for its
// help file.
#include <QtTest>

#include <QTemporaryDir>

#include <stdexcept>

#include "engine/base/engine_error.h"
#include "job/desktop/messages.h"
#include "shell/program_folder.h"
#include "tests/support/fake_desktop.h"

using namespace moravel;
using namespace Qt::StringLiterals;

// Each slot checks one helper against the FakeDesktop, which records message boxes and open
// requests instead of showing them, so no test needs a real dialog.
class MessagesTest : public QObject {
  Q_OBJECT
 private slots:
  // The rows fix the boundary at the full stop's code 0x2E: '!' (0x21), ')' (0x29), a blank (0x20)
  // and '-' (0x2D) lie below it and end the text unchanged, while '/' (0x2F), ':' (0x3A) and '?'
  // (0x3F) lie above it and get a stop, as letters and digits of any script do.
  void fullStop_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    // An empty message stays empty, so no lone full stop can appear.
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("letter") << u"Disk full"_s << u"Disk full."_s;
    QTest::newRow("Cyrillic letter") << u"Ошибка записи"_s << u"Ошибка записи."_s;
    QTest::newRow("digit") << u"Error 80044065"_s << u"Error 80044065."_s;
    QTest::newRow("full stop") << u"Done."_s << u"Done."_s;
    QTest::newRow("exclamation sorts below") << u"Stop!"_s << u"Stop!"_s;
    QTest::newRow("closing bracket sorts below") << u"failed (code 2)"_s << u"failed (code 2)"_s;
    QTest::newRow("blank sorts below") << u"trailing "_s << u"trailing "_s;
    QTest::newRow("dash sorts below") << u"half-"_s << u"half-"_s;
    QTest::newRow("question mark sorts above") << u"Why?"_s << u"Why?."_s;
    QTest::newRow("slash sorts above") << u"/tmp/"_s << u"/tmp/."_s;
    QTest::newRow("colon sorts above") << u"Reason:"_s << u"Reason:."_s;
  }
  void fullStop() {
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(withFullStop(message), shown);
  }

  // Three guarded calls in a row: the first two throw and the third must still run, so a failure
  // inside one handler does not stop the handlers after it.
  void guardShowsEscapedFailureAndGoesOn() {
    testing::FakeDesktop desktop;
    QWidget owner;
    bool after = false;
    guarded(desktop, &owner, [] { throw EngineError("Cannot open /tmp/x.avi: no space left on device"); });
    // A thrown value that is no exception type still gives an error box; its text is only required
    // to be non-empty.
    guarded(desktop, &owner, [] { throw 42; });
    guarded(desktop, &owner, [&] { after = true; });
    QVERIFY(after);
    QCOMPARE(desktop.messages.size(), 2);
    QCOMPARE(desktop.messages[0].caption, u"Moravel"_s);
    QCOMPARE(desktop.messages[0].kind, MessageKind::Error);
    QCOMPARE(desktop.messages[0].owner, &owner);
    // The box adds a full stop to the engine's message by the same rule that fullStop checks.
    QCOMPARE(desktop.messages[0].text, u"Cannot open /tmp/x.avi: no space left on device."_s);
    QCOMPARE(desktop.messages[1].kind, MessageKind::Error);
    QVERIFY(!desktop.messages[1].text.isEmpty());
    // The running-handler count is back to zero after two throwing calls, so the guard lowers it
    // on the exception path as well.
    QCOMPARE(runningHandlers(), 0);
  }

  // A file or folder the desktop cannot open is said in a warning naming it.
  void openOrSay_data() {
    // Row "opened" expects no warning; the other two rows split a failed open by whether the file
    // exists, and %1 is replaced by the path.
    QTest::addColumn<bool>("opens");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("warning");
    QTest::newRow("opened") << true << true << QString();
    QTest::newRow("no program") << false << true << u"Нет программы, которая открывает \"%1\"."_s;
    QTest::newRow("file gone") << false << false << u"Файл \"%1\" не найден."_s;
  }
  void openOrSay() {
    QFETCH(bool, opens);
    QFETCH(bool, exists);
    QFETCH(QString, warning);
    QTemporaryDir folder;
    // The blank in the file name lets the check show that the whole path, blank included, sits
    // inside the quotes of the warning.
    const QString path = folder.path() + u"/clip one.avi"_s;
    if (exists) {
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
    }
    testing::FakeDesktop desktop;
    desktop.openSucceeds = opens;
    moravel::openOrSay(desktop, nullptr, path);
    // The desktop is asked to open the path once in every row, even when the file is gone, so the
    // open is tried before its failure is explained.
    QCOMPARE(desktop.openedPaths, QList<QString>{path});
    QCOMPARE(desktop.texts(MessageKind::Warning),
             warning.isEmpty() ? QList<QString>{} : QList<QString>{warning.arg(path)});
  }

  void programFolder_data() {
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("help");
    // The root row makes "/moravel" give "/" and "/Help.html", with no doubled separator; the
    // dotted row shows that dots in folder names are not taken for an extension.
    QTest::newRow("root keeps its separator") << u"/moravel"_s << u"/"_s << u"/Help.html"_s;
    QTest::newRow("folder") << u"/opt/moravel/moravel"_s << u"/opt/moravel"_s << u"/opt/moravel/Help.html"_s;
    QTest::newRow("dotted names") << u"/home/a.b/v1.0/moravel"_s << u"/home/a.b/v1.0"_s << u"/home/a.b/v1.0/Help.html"_s;
  }
  void programFolder() {
    QFETCH(QString, executable);
    QFETCH(QString, folder);
    QFETCH(QString, help);
    QCOMPARE(programFolderOf(executable), folder);
    QCOMPARE(helpFileIn(programFolderOf(executable)), help);
  }
};

QTEST_MAIN(MessagesTest)
#include "tst_messages.moc"
