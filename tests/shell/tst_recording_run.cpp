// The recording run in the window: its refusals, the page's texts and bar, stopping, a
// failure in the middle, and the output as ffmpeg decodes it and as moravel-record makes it.
#include <algorithm>
#include <QtTest>

#include <QRegularExpression>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include "engine/composer/avi_composer.h"
#include "engine/container/container_kind.h"
#include "engine/picture/isolated_call.h"
#include "job/desktop/messages.h"
#include "job/pages/audio_page.h"
#include "job/pages/frame_time_box.h"
#include "job/pages/pictures_page.h"
#include "job/pages/recording_page.h"
#include "job/pages/settings_page.h"
#include "job/commands/project_commands.h"
#include "shell/main_form.h"
#include "tests/support/fake_desktop.h"
#include "tests/support/ffmpeg_oracle.h"
#include "tests/support/test_paths.h"
#include "tests/support/wav_fixture.h"

using namespace moravel;
using namespace Qt::StringLiterals;

namespace {

// Each test gets its own folder, FakeDesktop and window; writerProgress logs every frame count the
// writer's progress event delivers.
struct Fixture {
  QTemporaryDir folder;
  testing::FakeDesktop desktop;
  TMainForm window{desktop, folder.path() + u"/moravel"_s};
  RecordingPage& page = *window.recordingPage();
  QList<int> writerProgress;  // frame counts the writer's progress event brought

  Fixture() {
    window.setEndProgram([] {});
    TAviComposer& writer = *window.aviWriter();
    // The hook logs the count and then passes it, with the abort flag, on to the window's own
    // handler, so stopping and the bar work as in the program.
    writer.OnProgress = [this](TAviComposer& sender, std::int32_t frames, bool& abort) {
      writerProgress.append(frames);
      window.AviWriterProgress(sender, frames, abort);
    };
    window.show();
  }
  QString path(const QString& name) const { return folder.path() + u'/' + name; }

  // count pictures of distinct solid colours, each a small bitmap.
  QStringList pictures(int count, QSize size = {64, 48}) const {
    QStringList paths;
    for (int i = 0; i < count; ++i) {
      QImage image(size, QImage::Format_RGB32);
      // Hue steps of 37 degrees with a changing value give each picture its own colour: picture 0
      // is hue 0 at value 100, picture 1 hue 37 at value 113.
      image.fill(QColor::fromHsv((i * 37) % 360, 200, 100 + (i * 13) % 150));
      const QString name = path(u"picture%1.bmp"_s.arg(i));
      image.save(name, "BMP");
      paths.append(name);
    }
    return paths;
  }
  void chooseTarget(const QString& target) {
    // The queued name is the answer Button5Click takes from the save dialog.
    desktop.chosenFiles.append({target});
    page.Button5Click();
  }
  void setFrame(int width, int height, int timeMs) {
    window.settingsPage()->SpinEdit1()->setValue(width);
    window.settingsPage()->SpinEdit2()->setValue(height);
    window.settingsPage()->SpinEdit3()->setValue(timeMs);
  }
  QList<QString> texts(MessageKind kind) const { return desktop.texts(kind); }
  // The state the page must return to after every run, whether it ended, was stopped, failed or
  // was refused.
  void checkPageRestored() const {
    QVERIFY(page.Button5()->isEnabled());
    QVERIFY(page.Button6()->isEnabled());
    QVERIFY(page.Label11()->text().isEmpty());
    QCOMPARE(page.ProgressBar1()->value(), 0);
    QVERIFY(!page.isRecording());
    QVERIFY(window.picturesPage()->Button1()->isEnabled());
  }
};

QByteArray fileBytes(const QString& path) {
  // An unreadable file gives an empty array, so a comparison with expected contents fails instead
  // of crashing.
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Files of the folder other than the ones named.
QStringList strayFiles(const QString& folder, const QStringList& known) {
  QStringList stray;
  for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
    // Pictures (.bmp) and sounds (.wav) made by the fixture are ignored, so what is left are the
    // files a run leaves behind, such as a scratch file.
    if (!known.contains(name) && !name.endsWith(u".bmp"_s) && !name.endsWith(u".wav"_s)) stray.append(name);
  }
  return stray;
}

}  // namespace

class RecordingRunTest : public QObject {
  Q_OBJECT
  QTemporaryDir settings_;  // a closed window remembers its place here, not in the user's own

 private slots:
  // This runs once before any test, so every window built in this run keeps its settings in the
  // temporary folder.
  void initTestCase() { QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings_.path()); }

  void refusalsAndTheirOrder() {
    Fixture f;
    // With neither a target nor pictures, the missing target is reported first; the missing
    // pictures are reported only after a target is chosen.
    f.page.Button6()->click();
    QCOMPARE(f.texts(MessageKind::Warning), QList<QString>{u"Сначала выберите куда сохранить видео-файл!"_s});
    f.chooseTarget(f.path(u"clip.avi"_s));
    f.page.Button6()->click();
    QCOMPARE(f.texts(MessageKind::Warning).last(), u"Ошибка!Запись невозможна!Вы не выбрали изображения!"_s);
    QVERIFY(f.page.Button5()->isEnabled() && f.page.Button6()->isEnabled());
    QVERIFY(!QFile::exists(f.path(u"clip.avi"_s)));
  }

  void chosenTarget() {
    Fixture f;
    f.page.Label11()->setText(u"old status"_s);
    f.chooseTarget(u"/out/clip.avi"_s);
    QCOMPARE(f.page.Label10()->text(), u"Имя файла: clip.avi"_s);
    QVERIFY(f.page.Label11()->text().isEmpty());
    QCOMPARE(f.window.job().job.target, std::string("/out/clip.avi"));
    // The scratch file lies in the target's folder, named "Moravel" followed by the target's file
    // name.
    QCOMPARE(f.window.job().job.scratchFile, std::string("/out/Moravelclip.avi"));
    const FileDialogRequest& request = f.desktop.fileRequests.last();
    QCOMPARE(request.mode, FileDialogRequest::Mode::Save);
    QCOMPARE(request.filters, QStringList{u"Avi-Files (*.avi)"_s});
    QCOMPARE(request.defaultSuffix, u"avi"_s);
    QVERIFY(request.overwritePrompt);
    QCOMPARE(request.folderKind, u"video"_s);
    // Cancelling the dialog keeps the target.
    f.page.Button5Click();
    QCOMPARE(f.page.targetName(), u"/out/clip.avi"_s);
  }

  // The save dialog proposes the job's kind of file; a name of another kind changes the job's,
  // and a kind chosen on the settings page renames the target.
  void targetAndFormatFollowEachOther() {
    Fixture f;
    SettingsPage& settings = *f.window.settingsPage();
    // After index 1 is chosen, the save dialog offers MP4 files and proposes mp4 as the suffix.
    settings.ComboBox4()->setCurrentIndex(1);
    settings.ComboBox4Change();
    f.chooseTarget(u"/out/clip.mp4"_s);
    QCOMPARE(f.desktop.fileRequests.last().filters, QStringList{u"MP4-Files (*.mp4 *.m4v)"_s});
    QCOMPARE(f.desktop.fileRequests.last().defaultSuffix, u"mp4"_s);

    // A WebM name switches the job to WebM with the VP90 compressor, and the settings page
    // follows.
    f.chooseTarget(u"/out/clip.webm"_s);
    QCOMPARE(f.window.job().container, ContainerKind::WebM);
    QCOMPARE(f.window.job().compressor, std::string("VP90"));
    QCOMPARE(settings.ComboBox4()->currentText(), u"WebM"_s);
    QCOMPARE(settings.ComboBox2()->currentText(), u"VP9"_s);
    f.page.Button5Click();
    QCOMPARE(f.desktop.fileRequests.last().filters, QStringList{u"WebM-Files (*.webm)"_s});

    // Choosing index 3 changes the target's extension to mkv, in the label and in the scratch file
    // too.
    settings.ComboBox4()->setCurrentIndex(3);
    settings.ComboBox4Change();
    QCOMPARE(f.page.targetName(), u"/out/clip.mkv"_s);
    QCOMPARE(f.page.Label10()->text(), u"Имя файла: clip.mkv"_s);
    QCOMPARE(f.window.job().job.scratchFile, std::string("/out/Moravelclip.mkv"));
  }

  // A project of kind MP4 records an MP4 in the window, the same frames as moravel-record
  // makes of it.
  void mp4ProjectInBothPrograms() {
    Fixture f;
    const QStringList pictures = f.pictures(5, {64, 48});
    QString text = u"[Images]\n"_s;
    for (int i = 0; i < pictures.size(); ++i) text += u"%1=%2\n"_s.arg(i + 1).arg(pictures[i]);
    text += u"[Settings]\nWidth=64\nHeight=48\nTime=200\nPixel=4\nCodec=0\nLevel=1\nMusicPath=\nFormat=MP4\n"_s;
    QFile file(f.path(u"job.mrv"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
    file.close();
    // The project is opened directly, without a dialog, and the wait lets the opening finish.
    f.window.projectCommands()->openProject(file.fileName());
    QTRY_VERIFY(!f.window.projectCommands()->isOpening());
    QCOMPARE(f.window.settingsPage()->ComboBox4()->currentText(), u"MP4"_s);
    f.chooseTarget(f.path(u"window.mp4"_s));
    f.page.Button6()->click();
    QCOMPARE(f.texts(MessageKind::Error), QList<QString>{});

    // The recorder gets the same project file, so both outputs come from one job.
    const auto run = testing::runProcess({std::string(MORAVEL_BINARY_DIR) + "/moravel-record", "--project",
                                          file.fileName().toStdString(), "-o", f.path(u"recorder.mp4"_s).toStdString()});
    QCOMPARE(run.exitCode, 0);
    const std::string window = f.path(u"window.mp4"_s).toStdString();
    const auto format = testing::runProcess(
        {"ffprobe", "-v", "error", "-show_entries", "format=format_name", "-of", "default=nw=1:nk=1", window});
    QVERIFY2(format.out.find("mp4") != std::string::npos, format.out.c_str());
    const auto streams = testing::probeStreams(window);
    QCOMPARE(streams.size(), std::size_t(1));
    QCOMPARE(streams[0].at("codec_name"), std::string("h264"));
    QCOMPARE(streams[0].at("nb_read_frames"), std::string("5"));
    const auto frames = testing::decodeVideoFrames(window, "rgb24", 64, 48);
    QCOMPARE(frames.size(), std::size_t(5));
    // The decoded frames of the two files must be equal, not just the same in number.
    QVERIFY(frames == testing::decodeVideoFrames(f.path(u"recorder.mp4"_s).toStdString(), "rgb24", 64, 48));
  }

  void playAndFolder_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("folder");
    QTest::newRow("folder") << u"/out/clip.avi"_s << u"/out"_s;
    // Both the opened folder and the target are checked with a root target, a folder and a name
    // with blanks.
    QTest::newRow("root folder keeps its separator") << u"/clip.avi"_s << u"/"_s;
    QTest::newRow("blank in the name") << u"/home/u/my films/a b.avi"_s << u"/home/u/my films"_s;
  }
  void playAndFolder() {
    QFETCH(QString, target);
    QFETCH(QString, folder);
    Fixture f;
    // Both buttons are disabled until a target is chosen.
    QVERIFY(!f.page.Button11()->isEnabled() && !f.page.Button12()->isEnabled());
    f.chooseTarget(target);
    f.page.Button11Click();
    f.page.Button12Click();
    f.window.PreviewVideo();
    // The three actions are asked for in this order: the target, its folder, then the target again
    // for the preview.
    QCOMPARE(f.desktop.openedPaths, (QList<QString>{target, folder, target}));
    QVERIFY(f.texts(MessageKind::Warning).isEmpty());
    // Without a program for them, each of the three says which file it could not open.
    f.desktop.openSucceeds = false;
    f.page.Button11Click();
    f.page.Button12Click();
    f.window.PreviewVideo();
    const QList<QString> warnings = f.texts(MessageKind::Warning);
    QCOMPARE(warnings.size(), 3);
    QVERIFY2(warnings[0].contains(target), qPrintable(warnings[0]));
    // The folder warning names the folder in quotes, not the target.
    QVERIFY2(warnings[1].contains(u'"' + folder + u'"'), qPrintable(warnings[1]));
    QVERIFY2(warnings[2].contains(target), qPrintable(warnings[2]));
  }

  // The bar's maximum is the number of pictures; the writer's progress arrives every 20th
  // frame; the bar shows full when done, and 0 again after the closing message.
  void progress_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("progress");
    // 19 pictures give no progress event, since none comes before frame 20; 45 give events at 20
    // and 40 and none at the end.
    QTest::newRow("19 pictures") << 19 << QList<int>{};
    QTest::newRow("45 pictures") << 45 << QList<int>{20, 40};
  }
  void progress() {
    QFETCH(int, count);
    QFETCH(QList<int>, progress);
    Fixture f;
    f.setFrame(32, 24, 40);
    f.window.picturesPage()->setPictures(f.pictures(count, {32, 24}));
    f.chooseTarget(f.path(u"clip.avi"_s));
    QList<QString> statuses;
    int maximum = -1;
    // The maximum is read whenever the value changes, so it is the one in force during the run.
    QObject::connect(f.page.ProgressBar1(), &QProgressBar::valueChanged,
                     [&] { maximum = f.page.ProgressBar1()->maximum(); });
    bool lockedDuringRun = false;
    // At bar value 5, halfway through the run, the target and start buttons, the pictures page's
    // Button1 and action N2 must all be disabled.
    QObject::connect(f.page.ProgressBar1(), &QProgressBar::valueChanged, [&](int value) {
      if (value == 5) {
        lockedDuringRun = !f.page.Button5()->isEnabled() && !f.page.Button6()->isEnabled() &&
                          !f.window.picturesPage()->Button1()->isEnabled() &&
                          !f.window.findChild<QAction*>(u"N2"_s)->isEnabled();
        statuses.append(f.page.Label11()->text());
      }
    });
    QString statusAtEnd;
    int barAtEnd = -1;
    // The closing message is the moment the page still shows "Готово!..." and a full bar;
    // checkPageRestored shows afterwards that both were cleared.
    f.desktop.onMessage = [&](const testing::FakeDesktop::Message&) {
      statusAtEnd = f.page.Label11()->text();
      barAtEnd = f.page.ProgressBar1()->value();
    };
    f.page.Button6()->click();

    QCOMPARE(f.texts(MessageKind::Information), QList<QString>{u"Запись успешно завершена!"_s});
    QCOMPARE(f.writerProgress, progress);
    QCOMPARE(maximum, count);
    QCOMPARE(statusAtEnd, u"Готово!..."_s);
    QCOMPARE(barAtEnd, count);
    // Pictures done, then the pace and the time left, as the command line shows them.
    QCOMPARE(statuses.size(), 1);
    // The status reads "5/count", then a pace with one decimal place and the time left as minutes
    // and two-digit seconds.
    QVERIFY2(QRegularExpression(u"^Добавление кадров\\.\\.\\. 5/%1, [0-9]+\\.[0-9] картинок/с, осталось [0-9]+:[0-9]{2}$"_s
                                    .arg(count))
                 .match(statuses.front())
                 .hasMatch(),
             qPrintable(statuses.front()));
    QVERIFY(lockedDuringRun);
    f.checkPageRestored();
    QVERIFY(f.page.Button11()->isEnabled() && f.page.Button12()->isEnabled());
    const auto streams = testing::probeStreams(f.path(u"clip.avi"_s).toStdString());
    QCOMPARE(streams.size(), std::size_t{1});
    // One frame is written per picture.
    QCOMPARE(streams[0].at("nb_frames"), std::to_string(count));
    // No scratch file or other leftover stays beside the finished video.
    QVERIFY(strayFiles(f.folder.path(), {u"clip.avi"_s}).isEmpty());
  }

  // A finished recording decodes in ffmpeg with the frames, size, rate and sound the job
  // asked for.
  void outputDecodes() {
    Fixture f;
    f.setFrame(64, 48, 500);
    const QStringList pictures = f.pictures(3);
    f.window.picturesPage()->setPictures(pictures);
    const testing::PcmFormat format{2, 22050, 16};
    // 22050 * 3 / 2 = 33075 sample frames, 1.5 s at 22050 Hz, which must come back from the file
    // unchanged.
    const auto samples = testing::pcmTone(format, 22050 * 3 / 2);
    testing::writeWav(f.path(u"sound.wav"_s).toStdString(), format, samples);
    f.window.audioPage()->setSoundtrackPath(f.path(u"sound.wav"_s));
    f.chooseTarget(f.path(u"clip.avi"_s));
    f.page.Button6()->click();
    QCOMPARE(f.texts(MessageKind::Error), QList<QString>{});

    const std::string out = f.path(u"clip.avi"_s).toStdString();
    const auto streams = testing::probeStreams(out);
    QCOMPARE(streams.size(), std::size_t{2});
    QCOMPARE(streams[0].at("width"), std::string("64"));
    QCOMPARE(streams[0].at("height"), std::string("48"));
    QCOMPARE(streams[0].at("nb_frames"), std::string("3"));
    // A frame time of 500 ms gives two frames a second, so the rate is 2/1.
    QCOMPARE(streams[0].at("r_frame_rate"), std::string("2/1"));
    QCOMPARE(streams[1].at("sample_rate"), std::string("22050"));
    const auto frames = testing::decodeVideoFrames(out, "rgb24", 64, 48);
    QCOMPARE(frames.size(), std::size_t{3});
    for (int i = 0; i < 3; ++i) {
      const QColor expected = QImage(pictures[i]).pixelColor(10, 10);
      const auto& frame = frames[std::size_t(i)];
      // Pixel (10, 10) of a 64-pixel-wide rgb24 frame starts at byte (10 * 64 + 10) * 3 = 1950.
      const std::size_t at = (10 * 64 + 10) * 3;
      QCOMPARE(int(frame[at]), expected.red());
      QCOMPARE(int(frame[at + 1]), expected.green());
      QCOMPARE(int(frame[at + 2]), expected.blue());
    }
    QCOMPARE(testing::decodeAudio(out, "s16le"), samples);
  }

  // The window and moravel-record make the same file from the same job: one given setting by
  // setting, or one project opened in both. A project's compressor position names the entry
  // of the list for its own frame size and depth (Cinepak and MS Video 1 at 9 and 10 at
  // 800 x 600), and its frame time reads "$64" as 100 in both.
  void sameBytesAsTheRecorder_data() {
    // Each row runs the window and moravel-record on the same four 50 x 30 pictures and a 1 s
    // tone.
    QTest::addColumn<QString>("project");  // empty: the settings are given one by one
    QTest::newRow("settings given") << QString();
    QTest::newRow("project, compressor 9 at 800 x 600")
        << u"Width=800\nHeight=600\nTime=250\nPixel=3\nCodec=9\nLevel=2\n"_s;
    QTest::newRow("project, compressor 10 at 800 x 600")
        << u"Width=800\nHeight=600\nTime=250\nPixel=3\nCodec=10\nLevel=2\n"_s;
    QTest::newRow("project, frame time $64") << u"Width=96\nHeight=64\nTime=$64\nPixel=4\nCodec=0\nLevel=1\n"_s;
  }
  void sameBytesAsTheRecorder() {
    QFETCH(QString, project);
    Fixture f;
    const QStringList pictures = f.pictures(4, {50, 30});
    const testing::PcmFormat format{1, 11025, 8};
    // 11025 mono 8-bit samples at 11025 Hz make one second of sound.
    testing::writeWav(f.path(u"sound.wav"_s).toStdString(), format, testing::pcmTone(format, 11025));
    std::vector<std::string> argv = {std::string(MORAVEL_BINARY_DIR) + "/moravel-record", "-o",
                                     f.path(u"recorder.avi"_s).toStdString()};
    if (project.isEmpty()) {
      f.setFrame(96, 64, 250);
      f.window.picturesPage()->setPictures(pictures);
      f.window.audioPage()->setSoundtrackPath(f.path(u"sound.wav"_s));
      QComboBox* compressors = f.window.settingsPage()->ComboBox2();
      int mjpg = -1;
      // The loop keeps the last entry starting with "MJPG"; the check below also requires it not
      // to be the first entry.
      for (int i = 0; i < compressors->count(); ++i) mjpg = compressors->itemText(i).startsWith(u"MJPG"_s) ? i : mjpg;
      QVERIFY(mjpg > 0);
      compressors->setCurrentIndex(mjpg);
      f.window.settingsPage()->ComboBox2Change();
      // The arguments repeat the window's frame, time and depth, with MJPG and quality 9000 for
      // the recorder; since the bytes are compared, the window's job must match these exactly.
      for (const char* arg : {"-W", "96", "-H", "64", "-t", "250", "-d", "32", "-c", "MJPG", "-q", "9000", "-s"}) {
        argv.push_back(arg);
      }
      argv.push_back(f.path(u"sound.wav"_s).toStdString());
      for (const QString& picture : pictures) argv.push_back(picture.toStdString());
    } else {
      QString text = u"[Images]\n"_s;
      for (int i = 0; i < pictures.size(); ++i) text += u"%1=%2\n"_s.arg(i + 1).arg(pictures[i]);
      // A relative MusicPath makes both programs look for the sound beside the project.
      text += u"[Settings]\n"_s + project + u"MusicPath=sound.wav\n"_s;
      QFile file(f.path(u"job.mrv"_s));
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(text.toUtf8());
      file.close();
      f.window.projectCommands()->openProject(file.fileName());
      QTRY_VERIFY(!f.window.projectCommands()->isOpening());
      argv.push_back("--project");
      argv.push_back(file.fileName().toStdString());
    }
    f.chooseTarget(f.path(u"window.avi"_s));
    f.page.Button6()->click();
    QCOMPARE(f.texts(MessageKind::Error), QList<QString>{});

    const auto run = testing::runProcess(argv);
    QCOMPARE(run.exitCode, 0);
    const QByteArray window = fileBytes(f.path(u"window.avi"_s));
    QVERIFY(!window.isEmpty());
    // The two files must match byte for byte, headers and padding included.
    QVERIFY(window == fileBytes(f.path(u"recorder.avi"_s)));
    if (project.contains(u"Codec=9"_s) || project.contains(u"Codec=10"_s)) {
      // The compressor the project names is the one the window offers at that place.
      const int position = project.contains(u"Codec=9"_s) ? 9 : 10;
      const auto& offered = f.window.settingsPage()->compressors();
      // The offered list is first checked to be long enough, so the index below is in range.
      QVERIFY(int(offered.size()) > position);
      QCOMPARE(f.window.job().compressor, offered[std::size_t(position)].code);
      QVERIFY(f.window.settingsPage()->ComboBox2()->currentText().startsWith(
          QString::fromStdString(offered[std::size_t(position)].code)));
    }
    if (project.contains(u"$64"_s)) QCOMPARE(f.window.job().job.frameTimeMs, 100);
  }

  // Escape, the close box and the quit command ask about the recording first; a close that
  // goes on asks about the changed job once the run has returned.
  void stopQuestion_data() {
    QTest::addColumn<bool>("stop");
    // Only the quit command is tried with the answer No; the Escape and close box rows try both
    // answers.
    QTest::addColumn<int>("way");  // 0 Escape, 1 close box, 2 quit command
    QTest::newRow("escape, yes") << true << 0;
    QTest::newRow("escape, no") << false << 0;
    QTest::newRow("close box, yes") << true << 1;
    QTest::newRow("close box, no") << false << 1;
    QTest::newRow("quit, no") << false << 2;
  }
  void stopQuestion() {
    QFETCH(bool, stop);
    QFETCH(int, way);
    Fixture f;
    int endings = 0;
    f.window.setEndProgram([&] { ++endings; });
    f.setFrame(32, 24, 40);
    f.window.picturesPage()->setPictures(f.pictures(30, {32, 24}));
    f.chooseTarget(f.path(u"clip.avi"_s));
    // The first answer goes to the stop question; Discard goes to the question about the changed
    // job, which only the close box path reaches.
    f.desktop.answers = {stop ? MessageAnswer::Yes : MessageAnswer::No, MessageAnswer::Discard};
    bool asked = false;
    QObject::connect(f.page.ProgressBar1(), &QProgressBar::valueChanged, [&](int value) {
      // The question is asked once, at bar value 10, so a Yes leaves exactly ten frames written.
      if (value != 10 || asked) return;
      asked = true;
      if (way == 1) {
        f.window.close();
      } else if (way == 2) {
        f.window.findChild<QAction*>(u"N17"_s)->trigger();
      } else {
        QTest::keyClick(&f.window, Qt::Key_Escape);
      }
    });
    f.page.Button6()->click();
    QVERIFY(asked);
    QCOMPARE(f.texts(MessageKind::Question), QList<QString>{u"Остановить запись?"_s});
    const auto streams = testing::probeStreams(f.path(u"clip.avi"_s).toStdString());
    QCOMPARE(streams.size(), std::size_t{1});
    // After a Yes the file is closed as a playable AVI holding the ten frames; after a No all 30
    // are written.
    QCOMPARE(streams[0].at("nb_frames"), stop ? std::string("10") : std::string("30"));
    QCOMPARE(f.texts(MessageKind::Information).size(), 1);
    if (stop) QVERIFY(f.texts(MessageKind::Information).front().startsWith(u"Запись остановлена"_s));
    f.checkPageRestored();
    // The end action is never called during the run, not even by the quit command.
    QCOMPARE(endings, 0);
    // A close asked for during the run happens once the run has returned, after the question
    // about the unsaved job.
    if (way == 1) {
      // The close waits until the run has returned, and the window then hides after the question
      // about saving, answered Discard.
      QTRY_VERIFY(!f.window.isVisible());
      QCOMPARE(f.desktop.messages.last().kind, MessageKind::SaveChanges);
    } else {
      QVERIFY(f.texts(MessageKind::SaveChanges).isEmpty());
    }
  }

  // A metafile whose converter takes seconds leaves the window answering: its events are
  // handled throughout, the progress label moves on as the pictures come, and Escape asks
  // whether to stop.
  void slowConverterKeepsTheWindowAnswering() {
    Fixture f;
    f.setFrame(32, 24, 40);
    QStringList pictures = f.pictures(3, {32, 24});
    // The metafile is inserted second, giving four pictures in all.
    pictures.insert(1, QString::fromStdString(testing::media("libwmf/text.wmf")));
    f.window.picturesPage()->setPictures(pictures);
    f.chooseTarget(f.path(u"clip.avi"_s));
    f.desktop.answers = {MessageAnswer::No};
    setIsolatedForTesting({2000, {}, {}});
    int ticks = 0;
    QStringList statuses;
    QTimer timer;
    timer.setInterval(100);
    // Every 100 ms the timer records the status when it changes, and on the fifth tick presses
    // Escape, answered No so the run goes on.
    QObject::connect(&timer, &QTimer::timeout, [&] {
      if (++ticks == 5) QTest::keyClick(&f.window, Qt::Key_Escape);
      const QString status = f.page.Label11()->text();
      if (statuses.isEmpty() || statuses.back() != status) statuses.append(status);
    });
    timer.start();
    f.page.Button6()->click();
    timer.stop();
    // The test setting is cleared again, so conversions in later tests run as normal.
    setIsolatedForTesting({});
    // At least ten ticks show that the event loop kept running during the conversion.
    QVERIFY2(ticks >= 10, qPrintable(u"%1 timer events in a 2 s conversion"_s.arg(ticks)));
    QCOMPARE(f.texts(MessageKind::Question), QList<QString>{u"Остановить запись?"_s});
    // The first picture's status (the pace and the time left follow it) was shown while the
    // metafile converted.
    QVERIFY2(std::any_of(statuses.cbegin(), statuses.cend(),
                         [](const QString& status) { return status.startsWith(u"Добавление кадров... 1/4"_s); }),
             qPrintable(statuses.join(u", ")));
    QCOMPARE(f.texts(MessageKind::Information), QList<QString>{u"Запись успешно завершена!"_s});
    const auto streams = testing::probeStreams(f.path(u"clip.avi"_s).toStdString());
    QCOMPARE(streams.size(), std::size_t{1});
    // Four frames: the Escape answered No did not cut the run short.
    QCOMPARE(streams[0].at("nb_frames"), std::string("4"));
  }

  // A picture that cannot be drawn ends the run with an error naming it; the page is usable
  // again and an older file of the target's name is as it was.
  void failureInTheMiddle() {
    Fixture f;
    f.setFrame(32, 24, 40);
    QStringList pictures = f.pictures(8, {32, 24});
    QFile broken(f.path(u"broken.bmp"_s));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    // The file starts as a bitmap does, but the rest cannot be drawn.
    broken.write("BM this is not a bitmap at all");
    broken.close();
    // Inserted at index 5 among eight good pictures, the broken one is picture 6 of 9, as the
    // error must say.
    pictures.insert(5, broken.fileName());
    f.window.picturesPage()->setPictures(pictures);
    const QString target = f.path(u"clip.avi"_s);
    QFile old(target);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("an older video");
    old.close();
    f.chooseTarget(target);
    f.page.Button6()->click();

    const auto errors = f.texts(MessageKind::Error);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.front().contains(u"Picture 6 of 9"_s) && errors.front().contains(broken.fileName()),
             qPrintable(errors.front()));
    QVERIFY(f.texts(MessageKind::Information).isEmpty());
    f.checkPageRestored();
    // After a failed run Button11 stays disabled, and the older file at the target keeps its
    // contents.
    QVERIFY(!f.page.Button11()->isEnabled());
    QCOMPARE(fileBytes(target), QByteArray("an older video"));
    QVERIFY(strayFiles(f.folder.path(), {u"clip.avi"_s}).isEmpty());
  }

  // Checks made before the first frame: every missing file named in one message; frame
  // values that cannot make a video refused.
  void refusedBeforeTheFirstFrame_data() {
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<int>("time");
    QTest::addColumn<QStringList>("missing");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("two missing pictures")
        << QSize(32, 24) << 40 << QStringList{u"gone1.bmp"_s, u"gone2.jpg"_s}
        << QStringList{u"Picture 2 of 4"_s, u"gone1.bmp"_s, u"Picture 4 of 4"_s, u"gone2.jpg"_s, u"No such file"_s};
    // A frame time of 0 or below, or a width of 0, is refused with the value named.
    QTest::newRow("frame time 0") << QSize(32, 24) << 0 << QStringList{} << QStringList{u"frame time 0"_s};
    QTest::newRow("negative frame time") << QSize(32, 24) << -5 << QStringList{} << QStringList{u"frame time -5"_s};
    QTest::newRow("width 0") << QSize(0, 24) << 40 << QStringList{} << QStringList{u"frame width 0"_s};
  }
  void refusedBeforeTheFirstFrame() {
    QFETCH(QSize, frame);
    QFETCH(int, time);
    QFETCH(QStringList, missing);
    QFETCH(QStringList, expected);
    Fixture f;
    f.setFrame(frame.width(), frame.height(), time);
    // The real pictures fill the list up to four once the missing ones are added.
    QStringList pictures = f.pictures(4 - int(missing.size()), {32, 24});
    // With two missing names, gone1 goes in at index 1 and gone2 at index 3, so they are pictures
    // 2 and 4 of 4.
    for (int i = 0; i < missing.size(); ++i) pictures.insert(1 + 2 * i, f.path(missing[i]));
    f.window.picturesPage()->setPictures(pictures);
    f.chooseTarget(f.path(u"clip.avi"_s));
    f.page.Button6()->click();
    const auto errors = f.texts(MessageKind::Error);
    QCOMPARE(errors.size(), 1);
    for (const QString& part : expected) QVERIFY2(errors.front().contains(part), qPrintable(errors.front()));
    f.checkPageRestored();
    // No target and no scratch file are created when a run is refused.
    QVERIFY(!QFile::exists(f.path(u"clip.avi"_s)));
    QVERIFY(strayFiles(f.folder.path(), {}).isEmpty());
  }

  // Pictures that are no pictures, a missing one and a soundtrack that is no sound: one
  // message names them all before the first frame.
  void namesEveryUnusableFileAtOnce() {
    Fixture f;
    f.setFrame(32, 24, 40);
    QStringList pictures = f.pictures(1, {32, 24});
    // Each of these files holds only a few bytes of text, so none of them is a picture or a sound.
    for (const QString& name : {u"notapicture.jpg"_s, u"notapicture2.bmp"_s, u"song.wav"_s}) {
      QFile file(f.path(name));
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write("notes");
    }
    // After the one good picture these are pictures 2, 3 and 4 of 4.
    pictures << f.path(u"notapicture.jpg"_s) << f.path(u"gone.png"_s) << f.path(u"notapicture2.bmp"_s);
    f.window.picturesPage()->setPictures(pictures);
    f.window.audioPage()->setSoundtrackPath(f.path(u"song.wav"_s));
    f.chooseTarget(f.path(u"clip.avi"_s));
    f.page.Button6()->click();
    const auto errors = f.texts(MessageKind::Error);
    // A single error lists all of them, the soundtrack included, instead of stopping at the first.
    QCOMPARE(errors.size(), 1);
    for (const QString& part : {u"Picture 2 of 4"_s, u"notapicture.jpg"_s, u"Picture 3 of 4"_s, u"gone.png"_s,
                                u"Picture 4 of 4"_s, u"notapicture2.bmp"_s, u"song.wav"_s}) {
      QVERIFY2(errors.front().contains(part), qPrintable(errors.front()));
    }
    f.checkPageRestored();
    QVERIFY(!QFile::exists(f.path(u"clip.avi"_s)));
  }
};

QTEST_MAIN(RecordingRunTest)
#include "tst_recording_run.moc"
