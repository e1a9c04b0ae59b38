// The window's recording onto a disk that fills up part-way: a real small file system
// (tmpfs, mounted when the test runs as root). The error box names the target and the
// reason, the older file stays, nothing is left behind, no space stays taken, and the same
// window records again.
#include <QtTest>

#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include "engine/composer/avi_composer.h"
#include "job/desktop/messages.h"
#include "job/pages/pictures_page.h"
#include "job/pages/recording_page.h"
#include "job/pages/settings_page.h"
#include "shell/main_form.h"
#include "tests/support/fake_desktop.h"
#include "tests/support/ffmpeg_oracle.h"
#include "tests/support/small_disk.h"

using namespace moravel;
using namespace Qt::StringLiterals;

namespace {

QByteArray fileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class RecordingDiskFullTest : public QObject {
  Q_OBJECT

 private slots:
  void fullDisk_data() {
    QTest::addColumn<bool>("onTheFly");
    QTest::addColumn<int>("count");  // 1.2 MB frames (640 x 480 at 32 bits) onto 3 MB
    QTest::newRow("on the fly") << true << 5;
    QTest::newRow("scratch file") << false << 5;
    QTest::newRow("save step: the scratch file fits, the video beside it does not") << false << 2;
  }
  void fullDisk() {
    QFETCH(bool, onTheFly);
    QFETCH(int, count);
    const testing::SmallDisk disk("shell_disk_full", "3m");
    if (!disk.mounted()) QSKIP(disk.reason().c_str());

    QTemporaryDir folder;
    testing::FakeDesktop desktop;
    TMainForm window{desktop, folder.path() + u"/moravel"_s};
    window.setEndProgram([] {});
    window.show();
    RecordingPage& page = *window.recordingPage();
    const auto record = [&](const QString& target, QSize frame, int pictures) {
      QImage image(frame, QImage::Format_RGB32);
      image.fill(QColor(20, 120, 200));
      const QString picture = folder.path() + u"/p%1x%2.bmp"_s.arg(frame.width()).arg(frame.height());
      QVERIFY(image.save(picture, "BMP"));
      window.picturesPage()->setPictures(QStringList(pictures, picture));
      window.settingsPage()->SpinEdit1()->setValue(frame.width());
      window.settingsPage()->SpinEdit2()->setValue(frame.height());
      window.job().job.onTheFly = onTheFly;
      desktop.chosenFiles.append({target});
      page.Button5Click();
      page.Button6()->click();
    };

    const QString diskPath = QString::fromStdString(disk.path());
    const QString target = diskPath + u"/clip.avi"_s;
    {
      QFile old(target);
      QVERIFY(old.open(QIODevice::WriteOnly));
      old.write("an older video");
    }
    const auto freeBefore = disk.freeBytes();
    record(target, {640, 480}, count);

    const QList<QString> errors = desktop.texts(MessageKind::Error);
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.front(), u"Cannot write \"%1\": No space left on device."_s.arg(target));
    QVERIFY(desktop.texts(MessageKind::Information).isEmpty());
    QCOMPARE(fileBytes(target), QByteArray("an older video"));
    QCOMPARE(QDir(diskPath).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{u"clip.avi"_s});
    QCOMPARE(disk.freeBytes(), freeBefore);
    QVERIFY(page.Button5()->isEnabled() && page.Button6()->isEnabled());
    QVERIFY(!page.isRecording());

    // The same window records a small job onto a folder with room.
    const QString small = folder.path() + u"/small.avi"_s;
    record(small, {64, 48}, 2);
    QCOMPARE(desktop.texts(MessageKind::Error).size(), 1);
    QCOMPARE(desktop.texts(MessageKind::Information), QList<QString>{u"Запись успешно завершена!"_s});
    QCOMPARE(testing::decodeVideoFrames(small.toStdString(), "rgb24", 64, 48).size(), std::size_t{2});
  }
};

QTEST_MAIN(RecordingDiskFullTest)
#include "tst_recording_disk_full.moc"
