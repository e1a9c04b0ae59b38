// Finding the desktop's program for a file, with the XDG folders pointed at a scratch folder
// that holds one program, the default for plain text, and the system's MIME database.
#include <QtTest>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "job/desktop/default_program.h"

using namespace moravel;
using namespace Qt::StringLiterals;

namespace {

bool writeFile(const QString& path, const QByteArray& content) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

}  // namespace

class DefaultProgramTest : public QObject {
  Q_OBJECT
 public:
  QTemporaryDir home;

 private slots:
  void initTestCase() {
    QVERIFY(home.isValid());
    const QString data = home.path() + u"/data"_s;
    const QString system = home.path() + u"/system"_s;
    QVERIFY(QDir().mkpath(data + u"/applications"_s));
    QVERIFY(QDir().mkpath(system));
    QVERIFY(QFile::link(u"/usr/share/mime"_s, system + u"/mime"_s));
    QVERIFY(writeFile(data + u"/applications/moravel-test-viewer.desktop"_s,
                      "[Desktop Entry]\nType=Application\nName=Viewer\nExec=true %f\nMimeType=text/plain;\n"));
    // The default chosen as `xdg-mime default` records it.
    QVERIFY(QDir().mkpath(home.path() + u"/config"_s));
    QVERIFY(writeFile(home.path() + u"/config/mimeapps.list"_s,
                      "[Default Applications]\ntext/plain=moravel-test-viewer.desktop\n"));
    QVERIFY(writeFile(home.path() + u"/note.txt"_s, "a note\n"));
    QVERIFY(writeFile(home.path() + u"/clip.avi"_s, QByteArray("RIFF\0\0\0\0AVI LIST", 16)));
    // Read by GIO on first use, which comes after this.
    qputenv("XDG_DATA_HOME", data.toLocal8Bit());
    qputenv("XDG_DATA_DIRS", system.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + u"/config"_s).toLocal8Bit());
    qputenv("XDG_CONFIG_DIRS", (home.path() + u"/config-system"_s).toLocal8Bit());
    qputenv("XDG_CURRENT_DESKTOP", "");
  }

  void lookup_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("found");
    QTest::newRow("kind with a program") << u"note.txt"_s << true;
    QTest::newRow("kind without one") << u"clip.avi"_s << false;
    QTest::newRow("folder without a file manager") << QString() << false;
    QTest::newRow("missing file") << u"gone.txt"_s << false;
  }
  void lookup() {
    QFETCH(QString, name);
    QFETCH(bool, found);
    QCOMPARE(hasDefaultProgram(home.path() + u'/' + name), found);
  }
};

QTEST_GUILESS_MAIN(DefaultProgramTest)
#include "tst_default_program.moc"
