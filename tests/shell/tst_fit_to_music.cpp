// "Подогнать под музыку" in the window: its refusals, and a recording that ends with the music.
#include <QtTest>

#include <QAction>
#include <QImage>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include "job/pages/audio_page.h"
#include "job/pages/frame_time_box.h"
#include "job/pages/pictures_page.h"
#include "job/pages/recording_page.h"
#include "job/pages/settings_page.h"
#include "shell/main_form.h"
#include "tests/support/fake_desktop.h"
#include "tests/support/ffmpeg_oracle.h"
#include "tests/support/wav_fixture.h"

using namespace moravel;
using namespace Qt::StringLiterals;

// Drives the window's fit-to-music command end to end over a fake desktop that records message
// boxes and hands out queued file choices. The refusal rows set up pictures and a soundtrack,
// trigger the action named N18 and expect exactly one warning, with the frame time left at its
// starting 1000 ms. The recording test writes real pictures and a 5.1 s tone, fits with Ctrl+M,
// records an AVI and checks its two streams through the ffprobe oracle.
class FitToMusicTest : public QObject {
  Q_OBJECT

 private slots:
  // The "no pictures" row names a soundtrack as well, and only one message is allowed, so the
  // picture check comes first and stops the command on its own.
  void refusals_data() {
    QTest::addColumn<int>("pictures");
    QTest::addColumn<QString>("soundtrack");  // "@" is replaced by a file that is no WAV
    QTest::addColumn<QString>("says");
    QTest::newRow("no pictures") << 0 << u"/m/a.wav"_s << u"Сначала выберите картинки"_s;
    QTest::newRow("no soundtrack") << 2 << QString() << u"Сначала выберите звуковой файл"_s;
    QTest::newRow("not a WAV") << 2 << u"@"_s << u"Не удалось узнать длину музыки"_s;
  }
  void refusals() {
    QFETCH(int, pictures);
    QFETCH(QString, soundtrack);
    QFETCH(QString, says);
    QTemporaryDir folder;
    testing::FakeDesktop desktop;
    TMainForm window(desktop, folder.filePath(u"moravel"_s));
    window.show();
    QStringList list;
    for (int i = 0; i < pictures; ++i) list.append(u"/p/%1.jpg"_s.arg(i));
    window.picturesPage()->setPictures(list);
    // The file is created inside the fresh folder, so the soundtrack path exists but its header is
    // not a valid WAV, and only the length lookup can refuse it.
    if (soundtrack == u"@"_s) {
      soundtrack = folder.filePath(u"noise.wav"_s);
      QFile noise(soundtrack);
      QVERIFY(noise.open(QIODevice::WriteOnly));
      noise.write("RIFF but not really");
    }
    window.audioPage()->setSoundtrackPath(soundtrack);
    window.findChild<QAction*>(u"N18"_s)->trigger();
    QCOMPARE(desktop.messages.size(), 1);
    QCOMPARE(desktop.messages[0].kind, MessageKind::Warning);
    QVERIFY2(desktop.messages[0].text.startsWith(says), qPrintable(desktop.messages[0].text));
    // A refusal leaves the frame time unchanged; 1000 ms is the value a new window starts with.
    QCOMPARE(window.settingsPage()->frameTime(), 1000);
  }

  void recordingEndsWithTheMusic() {
    QTemporaryDir folder;
    testing::FakeDesktop desktop;
    TMainForm window(desktop, folder.filePath(u"moravel"_s));
    window.show();
    QStringList pictures;
    for (int i = 0; i < 4; ++i) {
      QImage image(16, 12, QImage::Format_RGB32);
      image.fill(QColor::fromHsv(i * 80, 255, 200));
      pictures.append(folder.filePath(u"p%1.bmp"_s.arg(i)));
      QVERIFY(image.save(pictures.last(), "BMP"));
    }
    window.picturesPage()->setPictures(pictures);
    const testing::PcmFormat format{1, 11025, 16};
    const QString music = folder.filePath(u"music.wav"_s);
    // 11025 * 5 + 1102 = 56227 samples at 11025 Hz is about 5.1 s, and spread over four pictures
    // that is about 1.275 s each, hence the 1275 ms expected below.
    testing::writeWav(music.toStdString(), format, testing::pcmTone(format, 11025 * 5 + 1102));  // 5.1 s
    window.audioPage()->setSoundtrackPath(music);
    window.activateWindow();
    // The shortcut is only delivered once the window is active.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keySequence(&window, QKeySequence(u"Ctrl+M"_s));
    QVERIFY(desktop.messages.isEmpty());
    QCOMPARE(window.settingsPage()->frameTime(), 1275);
    QVERIFY(window.settingsPage()->isVisible());

    // A 16×12 frame is the pictures' own size and keeps the encode small.
    window.settingsPage()->SpinEdit1()->setValue(16);
    window.settingsPage()->SpinEdit2()->setValue(12);
    // Button5Click takes this queued name as the target file, and the click on Button6 then
    // records to it.
    desktop.chosenFiles.append({folder.filePath(u"fit.avi"_s)});
    window.recordingPage()->Button5Click();
    window.recordingPage()->Button6()->click();
    QCOMPARE(desktop.texts(MessageKind::Error), QList<QString>{});
    QCOMPARE(desktop.texts(MessageKind::Information), QList<QString>{u"Запись успешно завершена!"_s});
    const auto streams = testing::probeStreams(folder.filePath(u"fit.avi"_s).toStdString());
    QCOMPARE(streams.size(), std::size_t{2});
    // The video ends within one frame of the music's 5.1 s (ffprobe gives PCM in AVI no
    // duration, so the music's is the one written).
    const double video = std::stod(streams[0].at("duration"));
    // The allowed error is one frame time: 1.275 s.
    QVERIFY2(std::abs(video - 5.1) < 1.275, qPrintable(QString::number(video)));
    // The audio frame count must equal the 56227 samples written, so the whole soundtrack reached
    // the file.
    QCOMPARE(std::stoi(streams[1].at("nb_frames")), 11025 * 5 + 1102);
  }
};

QTEST_MAIN(FitToMusicTest)
#include "tst_fit_to_music.moc"
