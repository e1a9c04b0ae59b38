// The audio page and its preview player: choosing, clearing and re-opening the soundtrack,
// failures shown once with the file's name, the player's buttons by state, releasing the
// file, and the conversion of stored samples for the sound device.
#include <QtTest>

#include <QAudioDevice>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMediaDevices>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <cmath>
#include <cstring>
#include <memory>

#include "job/audio/audio_output.h"
#include "engine/audio/pcm_conversion.h"
#include "job/audio/wav_source.h"
#include "job/desktop/messages.h"
#include "job/pages/audio_page.h"
#include "job/pages/wav_preview_player.h"
#include "tests/support/fake_desktop.h"
#include "tests/support/test_paths.h"
#include "tests/support/wav_fixture.h"

using namespace moravel;
using namespace Qt::StringLiterals;
using audio::OutputLayout;
using audio::OutputSampleFormat;
using audio::SampleEncoding;
using audio::SampleLayout;
using State = WavPreviewPlayer::State;

namespace {

// Turns a path under the test media folder into a QString, so rows and comparisons can use it
// directly.
QString media(const char* relative) { return QString::fromStdString(testing::media(relative)); }

// A fresh scratch folder for one test, as a QString; callers add their own file names to it.
QString scratch(const char* name) { return QString::fromStdString(testing::scratchDir(name)); }

// A QVERIFY or QCOMPARE failing here records the failure and returns from this helper only, so the
// calling test goes on with a file that may be missing or short.
void writeBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  QCOMPARE(file.write(bytes), bytes.size());
}

// A plain 16-bit stereo WAV of the given length, made on the spot.
QString makeTone(const QString& folder, const char* name, std::int64_t frames) {
  // Two channels of 16 bits make 4 bytes per frame, so a tone of 1000 frames has 4000 bytes of
  // samples; the tests below rely on that count.
  const testing::PcmFormat format{2, 44100, 16};
  const QString path = folder + u'/' + QString::fromLatin1(name);
  testing::writeWav(path.toStdString(), format, testing::pcmTone(format, frames));
  return path;
}

// Window-system services whose message boxes behave as modal ones do: while a box is
// open, events (timers among them) go on being served for a few timer periods.
class ModalDesktop final : public Desktop {
 public:
  // Records every message shown and every file request, and answers file dialogs from its queue of
  // chosen files; every call is forwarded to it.
  testing::FakeDesktop fake;
  // Zero, the default, returns from a message at once, as the fake alone does.
  int ticksWhileBoxIsOpen = 0;

  // The message is recorded first, then a nested event loop runs until a 1 ms timer has ticked
  // ticksWhileBoxIsOpen times, so the page's own timers can fire while the box counts as open, as
  // under a real modal box.
  MessageAnswer message(QWidget* owner, const QString& caption, const QString& text, MessageKind kind) override {
    const MessageAnswer answer = fake.message(owner, caption, text, kind);
    if (ticksWhileBoxIsOpen > 0) {
      QEventLoop loop;
      QTimer probe;
      probe.setInterval(1);
      int ticks = 0;
      QObject::connect(&probe, &QTimer::timeout, &loop, [&] {
        // The loop ends on the tick that reaches the count; the probe and its connection go when
        // this block ends, so no more ticks are counted.
        if (++ticks == ticksWhileBoxIsOpen) loop.quit();
      });
      probe.start();
      loop.exec();
    }
    return answer;
  }
  QStringList chooseFiles(QWidget* owner, const FileDialogRequest& request) override {
    return fake.chooseFiles(owner, request);
  }
  int runModal(QDialog& dialog) override { return fake.runModal(dialog); }
  bool openPath(const QString& path) override { return fake.openPath(path); }
  void openUrl(const QUrl& url) override { fake.openUrl(url); }
  void fadeOutAndHide(QWidget& window, int durationMs) override { fake.fadeOutAndHide(window, durationMs); }
};

// An audio output that plays nothing: the test pulls the samples and ends the playing.
class ScriptedOutput final : public audio::AudioOutput {
 public:
  // The layout is fixed when the output is made and is what the player must convert its samples
  // into.
  explicit ScriptedOutput(const OutputLayout& layout) : layout_(layout) {}
  OutputLayout layout() const override { return layout_; }
  // Keeps the player's device so the test can pull samples from it; returning true makes every
  // start succeed.
  bool start(QIODevice& source) override {
    calls << u"start"_s;
    source_ = &source;
    return true;
  }
  void suspend() override { calls << u"suspend"_s; }
  void resume() override { calls << u"resume"_s; }
  // Forgetting the source makes pull return nothing and sourceAtEnd false after a stop.
  void stop() override {
    calls << u"stop"_s;
    source_ = nullptr;
  }
  // Reads from the player's device as a sound device would, so each pull moves playing on by the
  // bytes returned.
  QByteArray pull(qint64 bytes) { return source_ ? source_->read(bytes) : QByteArray(); }
  bool sourceAtEnd() const { return source_ && source_->atEnd(); }
  // Idle is what a device reports when it has no more data; the tests show the player ends playing
  // on it only once its source is at the end.
  void finish() { emit idle(); }
  // Stands for a device that breaks while playing; the player must report it and stop.
  void breakDown() { emit failed(); }

  QStringList calls;

 private:
  OutputLayout layout_;
  QIODevice* source_ = nullptr;
};

// The page on a plain parent, with its player playing into scripted outputs.
struct Fixture {
  Fixture() {
    // Every output made plays 16-bit integers with the source's channel count, and is remembered
    // and counted; the empty second member of the opening means no refusal.
    page.MediaPlayer1()->setOutputFactory([this](const SampleLayout& source) {
      auto made = std::make_unique<ScriptedOutput>(OutputLayout{OutputSampleFormat::Int16, source.channels});
      // The QPointer becomes null once the player deletes this output, which the tests use to tell
      // that stopping has dropped it.
      output = made.get();
      ++outputsMade;
      return audio::OutputOpening{std::move(made), {}};
    });
  }
  // Queues the answer for the next file dialog and presses Choose; with nothing queued the fake
  // answers as a cancelled dialog.
  void choose(const QString& path) {
    desktop.fake.chosenFiles.append(QStringList{path});
    page.Button2()->click();
  }
  WavPreviewPlayer& player() { return *page.MediaPlayer1(); }
  const QList<testing::FakeDesktop::Message>& messages() const { return desktop.fake.messages; }
  // Which of Play, Pause and Stop are enabled, as "PPS" with "-" for a disabled one.
  QString buttons() {
    // For instance "P--" for a file open but stopped, "-PS" while playing and "P-S" while paused.
    return QString(player().playButton()->isEnabled() ? u'P' : u'-') + (player().pauseButton()->isEnabled() ? u'P' : u'-') +
           (player().stopButton()->isEnabled() ? u'S' : u'-');
  }

  // The desktop, parent and job come before the page, which is built with references to them;
  // members are destroyed in reverse order, so the page goes before any of them.
  ModalDesktop desktop;
  QWidget parent;
  run::RecordingPlan job;
  AudioPage page{&parent, desktop, job};
  // Null until the first output is made and again after the player deletes the last one.
  QPointer<ScriptedOutput> output;
  int outputsMade = 0;
};

// Whether this process holds a descriptor of the file at path.
bool holdsDescriptorOf(const QString& path) {
  // The canonical path resolves links, so it can be compared with the targets of the descriptor
  // links under /proc/self/fd.
  const QString target = QFileInfo(path).canonicalFilePath();
  const QDir fds(u"/proc/self/fd"_s);
  // QDir::System is needed so that links to sockets, pipes and other non-regular files are listed
  // as well.
  for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
    const QString linked = QFileInfo(fds.filePath(fd)).symLinkTarget();
    // Linux adds " (deleted)" to the link target of a file that was removed while still open,
    // which still counts as held.
    if (linked == target || linked.startsWith(target + u" (deleted)"_s)) return true;
  }
  return false;
}

// Builds a byte array from small integers; values from 0x80 up are stored as the same bit pattern
// in a char.
QByteArray bytes(std::initializer_list<int> values) {
  QByteArray out;
  for (const int v : values) out.append(static_cast<char>(v));
  return out;
}

}  // namespace

class AudioPageTest : public QObject {
  Q_OBJECT
 private slots:
  // The soundtrack's length shows beside its path once the player has it open; a file that
  // cannot be opened, another path and a cleared path show none.
  void lengthBesidePath() {
    Fixture f;
    const QString folder = scratch("length");
    QVERIFY(f.page.lengthLabel()->text().isEmpty());
    // 44100 * 75 / 10 is 330750 frames, which at 44100 Hz is 7.5 s, shown as 0:07.5.
    f.choose(makeTone(folder, "tone.wav", 44100 * 75 / 10));  // 7.5 s
    QCOMPARE(f.page.lengthLabel()->text(), u"Длина: 0:07.5"_s);
    // The label sits 4 pixels below the top of the Clear button and ends left of it.
    QCOMPARE(f.page.lengthLabel()->geometry().top(), f.page.Button8()->geometry().top() + 4);
    QVERIFY(f.page.lengthLabel()->geometry().right() < f.page.Button8()->geometry().left());
    f.page.Button8()->click();
    QVERIFY(f.page.lengthLabel()->text().isEmpty());
    const QString broken = folder + u"/broken.wav"_s;
    // Only a RIFF header and no chunks: the player cannot open it, so no length may show.
    writeBytes(broken, "RIFF\x04\0\0\0WAVE");
    f.choose(broken);
    QVERIFY(f.page.lengthLabel()->text().isEmpty());
  }

  void controlsAreNamedForAssistiveTools() {
    Fixture f;
    // The Russian texts and object names are compared as the page sets them.
    QCOMPARE(f.page.objectName(), u"GroupBox4"_s);
    QCOMPARE(f.page.title(), u"Выбор аудио файла"_s);
    QCOMPARE(f.page.Label1()->text(), u"Музыкальное сопровождение: "_s);
    QCOMPARE(f.page.Label21()->text(), u"Путь к файлу:"_s);
    QCOMPARE(f.page.Button2()->text(), u"Выбрать"_s);
    QCOMPARE(f.page.Button8()->text(), u"Очистить"_s);
    QCOMPARE(f.page.pathedit()->accessibleName(), u"Путь к файлу"_s);
    QVERIFY(f.page.pathedit()->isReadOnly());
    QCOMPARE(f.player().objectName(), u"MediaPlayer1"_s);
    const auto* bevel = f.page.findChild<QFrame*>(u"Bevel3"_s);
    QVERIFY(bevel);
    QCOMPARE(bevel->frameShape(), QFrame::HLine);
    QCOMPARE(bevel->frameShadow(), QFrame::Sunken);
    // Timer3 is made idle with a 1 ms interval; it fires only once something starts it.
    QVERIFY(!f.page.Timer3()->isActive());
    QCOMPARE(f.page.Timer3()->interval(), 1);
    // Every control lies inside the page and can be named by a screen reader.
    for (QWidget* control : f.page.findChildren<QWidget*>()) {
      QVERIFY2(!control->accessibleName().isEmpty(), qPrintable(control->objectName()));
      QVERIFY2(f.page.rect().contains(control->geometry().translated(control->parentWidget()->mapTo(&f.page, QPoint()))),
               qPrintable(control->objectName()));
    }
    // With nothing open, Play, Pause and Stop are all disabled.
    QCOMPARE(f.buttons(), u"---"_s);
  }

  void chooseAsksForOneWavAndCancelKeepsEverything_data() {
    QTest::addColumn<bool>("withSoundtrack");
    QTest::newRow("nothing chosen before") << false;
    QTest::newRow("a soundtrack chosen before") << true;
  }
  void chooseAsksForOneWavAndCancelKeepsEverything() {
    QFETCH(bool, withSoundtrack);
    Fixture f;
    const QString before = withSoundtrack ? media("hound/pop.wav") : QString();
    if (withSoundtrack) f.choose(before);
    // Nothing is queued, so this request comes back empty.
    f.page.Button2()->click();  // the dialog is cancelled
    // One request per click: the earlier choose made one more when a soundtrack was set.
    QCOMPARE(f.desktop.fake.fileRequests.size(), withSoundtrack ? 2 : 1);
    const FileDialogRequest& request = f.desktop.fake.fileRequests.last();
    QCOMPARE(request.mode, FileDialogRequest::Mode::OpenOne);
    QCOMPARE(request.filters, (QStringList{u"Звуковые файлы (*.wav *.mp3 *.flac *.ogg *.oga *.opus *.m4a)"_s,
                                           u"Wave Files (*.wav)"_s}));
    QVERIFY(request.mustExist);
    // A cancelled dialog leaves the path, and the player's open file, as they were.
    QCOMPARE(f.page.pathedit()->text(), before);
    QCOMPARE(f.player().isOpen(), withSoundtrack);
    QVERIFY(f.messages().isEmpty());
  }

  void realWavOpensInThePlayer_data() {
    QTest::addColumn<QString>("path");
    // The rows include a file with no samples and one with an unsupported format code; both must
    // still open, since Play is where an encoding is refused.
    for (const char* file : {"hound/pcmwaveformat-8bit-44100Hz-mono.wav", "hound/waveformatex-16bit-44100Hz-stereo.wav",
                             "hound/waveformatextensible-24bit-192kHz-mono.wav",
                             "hound/waveformatex-ieeefloat-44100Hz-mono.wav", "wavefile-ruby/valid/tri_pcm_8_44100.wav",
                             "wavefile-ruby/valid/mono_float_64_44100.wav", "wavefile-ruby/valid/no_samples.wav",
                             "wavefile-ruby/unsupported/unsupported_format_code_with_extension.wav"}) {
      QTest::newRow(file) << media(file);
    }
  }
  void realWavOpensInThePlayer() {
    QFETCH(QString, path);
    Fixture f;
    f.choose(path);
    QVERIFY2(f.messages().isEmpty(), qPrintable(f.messages().value(0).text));
    QCOMPARE(f.page.pathedit()->text(), path);
    QCOMPARE(f.page.soundtrackPath(), path);
    QVERIFY(f.player().isOpen());
    // Open and stopped: only Play is enabled.
    QCOMPARE(f.buttons(), u"P--"_s);
  }

  void brokenFileIsReportedOnceByName_data() {
    QTest::addColumn<QString>("name");
    // A null array means no file is written, so the path does not exist.
    QTest::addColumn<QByteArray>("content");  // null: no such file
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << u"missing.wav"_s << QByteArray() << u"No such file or directory"_s;
    // A trailing slash means a folder is made under that name, without the slash.
    QTest::newRow("folder") << u"folder.wav/"_s << QByteArray() << u"Is a directory"_s;
    QTest::newRow("header cut short") << u"cut.wav"_s << QByteArray("RIFF\x24\0\0\0WAVEfmt ", 16)
                                      << u"corrupt file"_s;
    QTest::newRow("text named .wav") << u"notes.wav"_s << u"Это не звук, а текст.\n"_s.toUtf8()
                                     << u"does not have a handler"_s;
    // QByteArray("") is empty but not null, so unlike the missing row an empty file is written.
    QTest::newRow("empty") << u"empty.wav"_s << QByteArray("") << u"corrupt file"_s;
    QFile noData(media("wavefile-ruby/invalid/no_data_chunk.wav"));
    QVERIFY(noData.open(QIODevice::ReadOnly));
    QTest::newRow("no data chunk") << u"no data.wav"_s << noData.readAll() << u"corrupt file"_s;
    QFile huge(media("hound/fuzz/oom-48ae4cd061ff8578ad3f23dc87624bd365cf5216.wav"));
    QVERIFY(huge.open(QIODevice::ReadOnly));
    QTest::newRow("chunk claiming gigabytes") << u"claims.wav"_s << huge.readAll() << u"corrupt file"_s;
  }
  void brokenFileIsReportedOnceByName() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    QString path = scratch("broken-wav") + u'/' + name;
    if (path.endsWith(u'/')) {
      path.chop(1);
      QVERIFY(QDir().mkdir(path));
    }
    if (!content.isNull()) writeBytes(path, content);
    Fixture f;
    // A playable file first, so the test also shows that the failure closes it and lets go of its
    // descriptor.
    f.choose(media("hound/pop.wav"));  // a playable soundtrack before
    f.choose(path);
    // Exactly one box per failure, naming the path in quotes and giving the reason.
    QCOMPARE(f.messages().size(), 1);
    const auto& shown = f.messages().first();
    QCOMPARE(shown.kind, MessageKind::Error);
    QCOMPARE(shown.caption, u"Moravel"_s);
    QVERIFY2(shown.text.contains(u'"' + path + u'"'), qPrintable(shown.text));
    QVERIFY2(shown.text.contains(reason), qPrintable(shown.text));
    // The failed path still shows, though the player has nothing open.
    QCOMPARE(f.page.pathedit()->text(), path);
    QVERIFY(!f.player().isOpen());
    QCOMPARE(f.buttons(), u"---"_s);
    QVERIFY(!holdsDescriptorOf(media("hound/pop.wav")));
  }

  void clearRemovesTheSoundtrack_data() {
    QTest::addColumn<bool>("withSoundtrack");
    QTest::addColumn<bool>("playing");
    QTest::newRow("nothing chosen") << false << false;
    QTest::newRow("soundtrack open") << true << false;
    QTest::newRow("soundtrack playing") << true << true;
  }
  void clearRemovesTheSoundtrack() {
    QFETCH(bool, withSoundtrack);
    QFETCH(bool, playing);
    Fixture f;
    if (withSoundtrack) f.choose(media("hound/pop.wav"));
    // Only the playing row presses Play, so Clear must also stop it.
    if (playing) f.player().playButton()->click();
    f.page.Button8()->click();
    QVERIFY(f.messages().isEmpty());
    QVERIFY(f.page.pathedit()->text().isEmpty());
    QVERIFY(!f.player().isOpen());
    QCOMPARE(f.buttons(), u"---"_s);
    // The output is gone, not just stopped.
    if (playing) QVERIFY(!f.output);  // the output has gone with the playing
  }

  void lockedCommandsDoNothing() {
    Fixture f;
    f.choose(media("hound/pop.wav"));
    // While locked, Choose and Clear both do nothing: the queued answer is never taken, so the
    // request count stays at the one from the first choose.
    f.page.setCommandsLocked(true);
    f.desktop.fake.chosenFiles.append(QStringList{media("hound/waveformatex-16bit-44100Hz-stereo.wav")});
    f.page.Button2()->click();
    f.page.Button8()->click();
    QCOMPARE(f.desktop.fake.fileRequests.size(), 1);
    QCOMPARE(f.page.pathedit()->text(), media("hound/pop.wav"));
    // Unlocking makes Clear work again on the same page.
    f.page.setCommandsLocked(false);
    f.page.Button8()->click();
    QVERIFY(f.page.pathedit()->text().isEmpty());
  }

  void timerReopensTheSoundtrackOnce_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<bool>("keepsWaiting");
    QTest::addColumn<int>("messages");
    QTest::newRow("no soundtrack: waits") << QString() << false << true << 0;
    QTest::newRow("soundtrack: opens and stops") << media("hound/waveformatex-16bit-44100Hz-stereo.wav") << true << false
                                                 << 0;
    QTest::newRow("missing soundtrack: one box") << scratch("timer") + u"/gone.wav"_s << false << false << 1;
  }
  void timerReopensTheSoundtrackOnce() {
    QFETCH(QString, path);
    QFETCH(bool, opens);
    QFETCH(bool, keepsWaiting);
    QFETCH(int, messages);
    Fixture f;
    // Each box keeps events running for 20 ticks; a page timer still running then would fire again
    // inside the box and show a second one.
    f.desktop.ticksWhileBoxIsOpen = 20;  // a ticking timer would fire inside the box
    f.page.setSoundtrackPath(path);
    int ticks = 0;
    // Counts every timeout of Timer3, the page's own handling included.
    connect(f.page.Timer3(), &QTimer::timeout, [&ticks] { ++ticks; });
    f.page.Timer3()->start();
    if (keepsWaiting) {
      // With no soundtrack set, the timer keeps firing and stays active.
      QTRY_VERIFY(ticks >= 20);
      QVERIFY(f.page.Timer3()->isActive());
    } else {
      QTRY_VERIFY(!f.page.Timer3()->isActive());
      // Exactly one timeout: the timer is stopped on its first tick, before the box's nested loop
      // can let it fire again.
      QCOMPARE(ticks, 1);
    }
    QCOMPARE(f.messages().size(), messages);
    // The single box names the missing path.
    if (messages > 0) QVERIFY(f.messages().first().text.contains(path));
    QCOMPARE(f.page.pathedit()->text(), path);
    QCOMPARE(f.player().isOpen(), opens);
  }

  void buttonsFollowThePlayersState_data() {
    QTest::addColumn<QStringList>("presses");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("buttons");
    QTest::addColumn<QStringList>("outputCalls");
    // Each row lists the presses, the state and buttons they lead to, and the calls the last
    // output got.
    QTest::newRow("open") << QStringList() << int(State::Stopped) << u"P--"_s << QStringList();
    QTest::newRow("play") << QStringList{u"play"_s} << int(State::Playing) << u"-PS"_s << QStringList{u"start"_s};
    QTest::newRow("pause") << QStringList{u"play"_s, u"pause"_s} << int(State::Paused) << u"P-S"_s
                           << QStringList{u"start"_s, u"suspend"_s};
    QTest::newRow("resume") << QStringList{u"play"_s, u"pause"_s, u"play"_s} << int(State::Playing) << u"-PS"_s
                            << QStringList{u"start"_s, u"suspend"_s, u"resume"_s};
    // Stop drops the output, so its calls are not compared for this row.
    QTest::newRow("stop while paused") << QStringList{u"play"_s, u"pause"_s, u"stop"_s} << int(State::Stopped) << u"P--"_s
                                       << QStringList();
    // Clicking a disabled QToolButton does nothing, so Pause and Stop are ignored and the second
    // Play is not reached while playing.
    QTest::newRow("disabled buttons do nothing")
        << QStringList{u"pause"_s, u"stop"_s, u"play"_s, u"play"_s} << int(State::Playing) << u"-PS"_s
        << QStringList{u"start"_s};
  }
  void buttonsFollowThePlayersState() {
    QFETCH(QStringList, presses);
    QFETCH(int, state);
    QFETCH(QString, buttons);
    QFETCH(QStringList, outputCalls);
    Fixture f;
    f.choose(media("hound/waveformatex-16bit-44100Hz-stereo.wav"));
    for (const QString& press : presses) {
      QToolButton* button = press == u"play"_s    ? f.player().playButton()
                            : press == u"pause"_s ? f.player().pauseButton()
                                                  : f.player().stopButton();
      button->click();
    }
    QCOMPARE(int(f.player().state()), state);
    QCOMPARE(f.buttons(), buttons);
    // Compared only while an output is still alive.
    if (f.output) QCOMPARE(f.output->calls, outputCalls);
    QVERIFY(f.messages().isEmpty());
  }

  void stopRewindsAndTheEndReturnsToStopped() {
    Fixture f;
    // 1000 frames of 4 bytes give 4000 bytes of samples.
    const QString path = makeTone(scratch("rewind"), "tone.wav", 1000);
    f.choose(path);
    f.player().play();
    QVERIFY(f.output);
    // 400 bytes are the first 100 frames, kept to compare after rewinding.
    const QByteArray first = f.output->pull(400);
    QCOMPARE(first.size(), 400);
    f.output->pull(400);
    // Stop deletes the output; the next Play makes a new one that must start again from the first
    // frame.
    f.player().stop();
    QVERIFY(!f.output);
    f.player().play();
    QVERIFY(f.output);
    QCOMPARE(f.output->pull(400), first);
    // Everything else, then the end: playing stops by itself and may start over.
    QCOMPARE(f.output->pull(1 << 20).size(), 1000 * 4 - 400);
    QVERIFY(f.output->sourceAtEnd());
    // Idle with the source at its end ends playing; QTRY waits, as the return to Stopped may come
    // through the event loop.
    f.output->finish();
    QTRY_COMPARE(f.player().state(), State::Stopped);
    QCOMPARE(f.buttons(), u"P--"_s);
    f.player().play();
    QCOMPARE(f.player().state(), State::Playing);
    // Three outputs: the first play, the play after stop and the play after the end.
    QCOMPARE(f.outputsMade, 3);
    QVERIFY(f.messages().isEmpty());
  }

  void idleBeforeTheEndKeepsPlaying() {
    Fixture f;
    f.choose(makeTone(scratch("underrun"), "tone.wav", 1000));
    f.player().play();
    // Only 100 of 4000 bytes are read, so the source is not at its end.
    f.output->pull(100);
    // Idle before the end is taken as a short underrun, not the end of the file.
    f.output->finish();  // the device ran dry for a moment
    QCoreApplication::processEvents();
    QCOMPARE(f.player().state(), State::Playing);
  }

  void failuresWhilePlayingAreReported_data() {
    QTest::addColumn<bool>("fileShrinks");
    QTest::addColumn<QString>("expected");
    QTest::newRow("file cut short while playing") << true << u"A disk error occurred while reading the audio file"_s;
    QTest::newRow("device fails") << false << u"устройство вывода звука"_s;
  }
  void failuresWhilePlayingAreReported() {
    QFETCH(bool, fileShrinks);
    QFETCH(QString, expected);
    Fixture f;
    // 100000 frames are 400000 bytes; cutting the file to 100 bytes while playing leaves most of
    // what it claimed unreadable.
    const QString path = makeTone(scratch("shrink"), "tone.wav", 100000);
    f.choose(path);
    f.player().play();
    QCOMPARE(f.output->pull(1000).size(), 1000);
    if (fileShrinks) {
      QVERIFY(QFile::resize(path, 100));
      f.output->pull(1 << 20);
      QVERIFY(f.output->sourceAtEnd());
    } else {
      // For this row the device fails instead, without any change to the file.
      f.output->breakDown();
    }
    // QTRY waits, since the report may be queued behind the failure.
    QTRY_COMPARE(f.messages().size(), 1);
    QCOMPARE(f.messages().first().kind, MessageKind::Error);
    QVERIFY2(f.messages().first().text.contains(expected), qPrintable(f.messages().first().text));
    if (fileShrinks) QVERIFY(f.messages().first().text.contains(path));
    QCOMPARE(f.player().state(), State::Stopped);
    QCOMPARE(f.buttons(), u"P--"_s);
    // More events must not bring a second box for the same failure.
    QCoreApplication::processEvents();
    QCOMPARE(f.messages().size(), 1);
  }

  void refusalsAreReportedOncePerReason_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("refusingFactory");
    QTest::addColumn<QString>("expected");
    // This factory refuses every opening with the no-device text, so no output is ever made.
    QTest::newRow("no sound device") << media("hound/pop.wav") << true << audio::noAudioOutputText();
    QTest::newRow("encoding the preview cannot decode")
        << media("wavefile-ruby/unsupported/unsupported_format_code_with_extension.wav") << false
        << u"unsupported_format_code_with_extension.wav"_s;
  }
  void refusalsAreReportedOncePerReason() {
    QFETCH(QString, path);
    QFETCH(bool, refusingFactory);
    QFETCH(QString, expected);
    Fixture f;
    if (refusingFactory) {
      f.player().setOutputFactory([](const SampleLayout&) { return audio::OutputOpening{nullptr, audio::noAudioOutputText()}; });
    }
    f.choose(path);
    // Play stays enabled, so three presses try three times, yet only one warning may appear.
    for (int press = 0; press < 3; ++press) f.player().playButton()->click();
    QCOMPARE(f.messages().size(), 1);
    QCOMPARE(f.messages().first().kind, MessageKind::Warning);
    QVERIFY2(f.messages().first().text.contains(expected), qPrintable(f.messages().first().text));
    QCOMPARE(f.player().state(), State::Stopped);
    QCOMPARE(f.buttons(), u"P--"_s);
    // Zero in both rows: the fixture's factory is replaced in the first, and in the second the
    // player refuses the encoding before asking for an output.
    QCOMPARE(f.outputsMade, 0);
  }

  // On this machine's real sound system: with no device, Play says so once; with one, Play
  // starts and the buttons follow.
  void defaultOutputOnThisMachine() {
    Fixture f;
    // The real factory's outputs are not scripted ones, so f.output stays null here.
    f.player().setOutputFactory(audio::openDefaultAudioOutput);
    f.choose(media("wavefile-ruby/valid/stereo_pcm_16_44100.wav"));
    const bool noDevice = QMediaDevices::defaultAudioOutput().isNull();
    for (int press = 0; press < 3; ++press) {
      f.player().playButton()->click();
      // Stopping after each Play lets the next press start playing again.
      if (!noDevice) f.player().stopButton()->click();
    }
    if (noDevice) {
      QCOMPARE(f.messages().size(), 1);
      QCOMPARE(f.messages().first().text, audio::noAudioOutputText());
      QCOMPARE(f.buttons(), u"P--"_s);
    } else {
      QVERIFY(f.messages().isEmpty());
      QCOMPARE(f.player().state(), State::Stopped);
    }
  }

  void closePlayerReleasesTheFile_data() {
    QTest::addColumn<bool>("playing");
    QTest::newRow("stopped") << false;
    QTest::newRow("playing") << true;
  }
  void closePlayerReleasesTheFile() {
    QFETCH(bool, playing);
    Fixture f;
    const QString folder = scratch("release");
    const QString path = makeTone(folder, "tone.wav", 1000);
    f.choose(path);
    if (playing) {
      f.player().play();
      f.output->pull(100);
    }
    // The player holds the file open even when stopped.
    QVERIFY(holdsDescriptorOf(path));
    f.page.closePlayer();
    QVERIFY(!holdsDescriptorOf(path));
    QVERIFY(!f.player().isOpen());
    // Closing the player leaves the chosen path in place.
    QCOMPARE(f.page.soundtrackPath(), path);  // the job keeps its soundtrack
    QVERIFY(QFile::rename(path, folder + u"/moved.wav"_s));
  }

  void storedFormatsAreRecognised_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<int>("bytesPerSample");
    QTest::addColumn<int>("channels");
    // Each row takes the file name as its own name and stores the enums as ints for QFETCH.
    const auto row = [](const char* file, SampleEncoding encoding, int bytes, int channels) {
      QTest::newRow(file) << media(file) << int(encoding) << bytes << channels;
    };
    row("hound/pcmwaveformat-8bit-44100Hz-mono.wav", SampleEncoding::Unsigned8, 1, 1);
    row("hound/waveformatex-16bit-44100Hz-stereo.wav", SampleEncoding::SignedInt, 2, 2);
    row("wavefile-ruby/valid/stereo_pcm_24_44100.wav", SampleEncoding::SignedInt, 3, 2);
    row("hound/waveformatextensible-24bit-4byte-48kHz-stereo.wav", SampleEncoding::SignedInt, 4, 2);
    row("hound/waveformatextensible-ieeefloat-44100Hz-mono.wav", SampleEncoding::Float, 4, 1);
    row("wavefile-ruby/valid/mono_float_64_44100.wav", SampleEncoding::Float, 8, 1);
    row("wavefile-ruby/valid/extensible_tri_pcm_16_44100.wav", SampleEncoding::SignedInt, 2, 3);
    row("wavefile-ruby/unsupported/unsupported_audio_format.wav", SampleEncoding::ALaw, 1, 2);
    row("wavefile-ruby/unsupported/unsupported_format_code_with_extension.wav", SampleEncoding::Unsupported, 256, 1);
    row("wavefile-ruby/unsupported/extensible_unsupported_subformat_guid.wav", SampleEncoding::Unsupported, 2, 1);
  }
  void storedFormatsAreRecognised() {
    QFETCH(QString, path);
    QFETCH(int, encoding);
    QFETCH(int, bytesPerSample);
    QFETCH(int, channels);
    // The source is read directly, with no page or player.
    const audio::WavSource source(path);
    QCOMPARE(int(source.layout().encoding), encoding);
    QCOMPARE(source.layout().bytesPerSample, bytesPerSample);
    QCOMPARE(source.layout().channels, channels);
  }

  void samplesAreConverted_data() {
    QTest::addColumn<int>("encoding");
    QTest::addColumn<int>("bytesPerSample");
    QTest::addColumn<int>("channels");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("outFormat");
    QTest::addColumn<int>("outChannels");
    // For Float output these are the sample values; for Int16 output, the integers.
    QTest::addColumn<QList<double>>("expected");  // Int16 output: the integers
    const int u8 = int(SampleEncoding::Unsigned8), s = int(SampleEncoding::SignedInt), fl = int(SampleEncoding::Float);
    const int toFloat = int(OutputSampleFormat::Float), toInt16 = int(OutputSampleFormat::Int16);
    // Unsigned 8-bit samples are centred on 0x80: 0xC0 is (192 - 128) / 128 = 0.5 and 0x00 is -1.
    QTest::newRow("8-bit mono") << u8 << 1 << 1 << bytes({0x80, 0xFF, 0x00, 0xC0}) << toFloat << 1
                                << QList<double>{0.0, 127.0 / 128, -1.0, 0.5};
    // Little-endian signed 16-bit: 0x8000 gives -1 and 0x4000 gives 16384 / 32768 = 0.5.
    QTest::newRow("16-bit stereo") << s << 2 << 2 << bytes({0x00, 0x80, 0xFF, 0x7F, 0x00, 0x40, 0x00, 0x00}) << toFloat
                                   << 2 << QList<double>{-1.0, 32767.0 / 32768, 0.5, 0.0};
    QTest::newRow("16-bit stereo to Int16") << s << 2 << 2 << bytes({0x00, 0x80, 0xFF, 0x7F, 0x34, 0x12, 0xCC, 0xED})
                                            << toInt16 << 2 << QList<double>{-32767, 32766, 0x1234, -0x1234};
    QTest::newRow("24-bit mono") << s << 3 << 1 << bytes({0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0xC0})
                                 << toFloat << 1 << QList<double>{-1.0, 8388607.0 / 8388608, -0.5};
    QTest::newRow("24 bits in 32") << s << 4 << 1 << bytes({0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0xA0}) << toFloat
                                   << 1 << QList<double>{0.5, -0.75};
    // Floats beyond ±1 are limited to ±1 and NaN becomes silence, 0.
    float values[] = {0.25f, 3.0f, -8.0f, NAN};
    QByteArray floats(reinterpret_cast<const char*>(values), sizeof values);
    QTest::newRow("float, limited") << fl << 4 << 1 << floats << toFloat << 1 << QList<double>{0.25, 1.0, -1.0, 0.0};
    // -0.125 comes out as -4096 and 1e300 saturates at 32767.
    double doubles[] = {-0.125, 1e300};
    QTest::newRow("double, limited") << fl << 8 << 1 << QByteArray(reinterpret_cast<const char*>(doubles), sizeof doubles)
                                     << toInt16 << 1 << QList<double>{-4096, 32767};
    QTest::newRow("A-law") << int(SampleEncoding::ALaw) << 1 << 1 << bytes({0xD5, 0x55, 0xAA}) << toInt16 << 1
                           << QList<double>{8, -8, 32255};
    QTest::newRow("mu-law") << int(SampleEncoding::MuLaw) << 1 << 1 << bytes({0xFF, 0x80, 0x00}) << toInt16 << 1
                            << QList<double>{0, 32123, -32123};
    // One output channel takes the mean of both: (0.5 + 0.25) / 2 = 0.375.
    QTest::newRow("stereo to mono: mean") << s << 2 << 2 << bytes({0x00, 0x40, 0x00, 0x20}) << toFloat << 1
                                          << QList<double>{0.375};
    // One input channel is copied to both outputs: 0xC0 gives 0.5 twice, 0x40 gives -0.5 twice.
    QTest::newRow("mono to stereo: repeated") << u8 << 1 << 1 << bytes({0xC0, 0x40}) << toFloat << 2
                                              << QList<double>{0.5, 0.5, -0.5, -0.5};
    // Only the first two of the three channels are kept: frame one gives 0.5 and -0.5, frame two
    // 0.0 and (160 - 128) / 128 = 0.25.
    QTest::newRow("three channels to stereo: front pair") << u8 << 1 << 3 << bytes({0xC0, 0x40, 0xFF, 0x80, 0xA0, 0x00})
                                                          << toFloat << 2 << QList<double>{0.5, -0.5, 0.0, 0.25};
  }
  void samplesAreConverted() {
    QFETCH(int, encoding);
    QFETCH(int, bytesPerSample);
    QFETCH(int, channels);
    QFETCH(QByteArray, stored);
    QFETCH(int, outFormat);
    QFETCH(int, outChannels);
    QFETCH(QList<double>, expected);
    SampleLayout in;
    in.encoding = SampleEncoding(encoding);
    in.bytesPerSample = bytesPerSample;
    in.channels = channels;
    // Frames are packed, with no padding beyond their samples.
    in.blockAlign = bytesPerSample * channels;
    in.sampleRate = 44100;
    const OutputLayout out{OutputSampleFormat(outFormat), outChannels};
    // Whole frames only; bytes of a last partial frame would not be converted.
    const std::size_t frames = std::size_t(stored.size()) / std::size_t(in.blockAlign);
    // Checks that the row's expected list holds one value per output sample.
    QCOMPARE(frames * std::size_t(out.channels), std::size_t(expected.size()));
    // One byte past the end must stay untouched.
    QByteArray converted(qsizetype(frames) * out.bytesPerFrame() + 1, '\x5A');
    audio::convertFrames(in, reinterpret_cast<const std::uint8_t*>(stored.constData()), frames, out,
                         reinterpret_cast<std::uint8_t*>(converted.data()));
    QCOMPARE(converted.back(), '\x5A');
    for (qsizetype i = 0; i < expected.size(); ++i) {
      double got;
      // Samples are read in this machine's byte order, as convertFrames writes them for the
      // device.
      if (out.format == OutputSampleFormat::Float) {
        float value;
        std::memcpy(&value, converted.constData() + i * 4, 4);
        got = value;
      } else {
        std::int16_t value;
        std::memcpy(&value, converted.constData() + i * 2, 2);
        got = value;
      }
      // The tolerance allows for float rounding; Int16 values must match exactly.
      QVERIFY2(std::abs(got - expected[i]) < 1e-6, qPrintable(u"sample %1: %2, expected %3"_s.arg(i).arg(got).arg(expected[i])));
    }
  }
};

// Runs every private slot as a test, taking rows from the slot of the same name ending in _data
// where there is one.
QTEST_MAIN(AudioPageTest)
#include "tst_audio_page.moc"
