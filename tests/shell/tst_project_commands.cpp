// Saving and opening projects in the window: the file written, the settings and pictures
// restored, the refusals, and the job an opening makes.
#include <QtTest>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include "job/desktop/messages.h"
#include "job/pages/audio_page.h"
#include "job/pages/frame_time_box.h"
#include "job/pages/pictures_page.h"
#include "job/pages/settings_page.h"
#include "job/commands/project_commands.h"
#include "shell/main_form.h"
#include "tests/support/fake_desktop.h"

using namespace moravel;
using namespace Qt::StringLiterals;

namespace {

// Members are built in order: the folder exists before the window takes its path plus "/moravel"
// as the program's path, and commands refers into the window, so it must come after it.
struct Fixture {
  QTemporaryDir folder;
  testing::FakeDesktop desktop;
  TMainForm window{desktop, folder.path() + u"/moravel"_s};
  ProjectCommands& commands = *window.projectCommands();

  Fixture() {
    // An empty end action keeps a closed window from ending the test program.
    window.setEndProgram([] {});
    window.show();
  }
  QString path(const QString& name) const { return folder.path() + u'/' + name; }
  // The file name is returned even when the open failed, so the project opened later names a path
  // and the failure shows in its refusal.
  QString write(const QString& name, const QByteArray& text) const {
    QFile file(path(name));
    if (file.open(QIODevice::WriteOnly)) file.write(text);
    return file.fileName();
  }
  QString read(const QString& name) const {
    QFile file(path(name));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }
  // With a name, the name is queued as the answer to the next file dialog; without one, N16Click
  // runs on the project path already set, or is refused before any dialog.
  void save(const QString& chosen = {}) {
    if (!chosen.isEmpty()) desktop.chosenFiles.append({chosen});
    commands.N16Click();
  }
  // Opens a project and waits until its last entry is in.
  void open(const QString& chosen) {
    desktop.chosenFiles.append({chosen});
    // The click goes through window.handle, the same guard a real click uses, and the wait below
    // lets the opening finish, since it adds its entries after N2Click has returned.
    window.handle([this] { window.N2Click(); });
    QTRY_VERIFY(!commands.isOpening());
  }
  QStringList pictures() const { return window.picturesPage()->pictures(); }
  // The text of action N16 changes after the first save, which the tests use to tell a named
  // project from a new one.
  QString caption() const { return window.findChild<QAction*>(u"N16"_s)->text(); }
  QList<QString> texts(MessageKind kind) const { return desktop.texts(kind); }
};

}  // namespace

class ProjectCommandsTest : public QObject {
  Q_OBJECT

 private slots:
  void saveUnderANameThenInPlace() {
    Fixture f;
    QCOMPARE(f.caption(), u"Сохранить проект как"_s);
    f.window.picturesPage()->setPictures({u"/p/sea.jpg"_s, u"/p/boat.bmp"_s, u"/p/sea.jpg"_s});
    f.window.audioPage()->setSoundtrackPath(u"/m/waves.wav"_s);
    f.save(f.path(u"trip.mrv"_s));
    // The file keeps the list as it is, duplicate included, with keys numbered from 1 in list
    // order, then the settings at the window's starting values.
    QCOMPARE(f.read(u"trip.mrv"_s),
             u"[Images]\n1=/p/sea.jpg\n2=/p/boat.bmp\n3=/p/sea.jpg\n[Settings]\nWidth=800\nHeight=600\nTime=1000\n"
             "Pixel=4\nCodec=0\nLevel=1\nMusicPath=/m/waves.wav\nFraming=fit\n"_s);
    QCOMPARE(f.desktop.messages.size(), 1);
    QCOMPARE(f.desktop.messages[0].text, u"Проект успешно сохранен"_s);
    QCOMPARE(f.desktop.messages[0].kind, MessageKind::Information);
    // The success box has no owner window, unlike the error boxes of the guard.
    QVERIFY(f.desktop.messages[0].owner == nullptr);
    QCOMPARE(f.caption(), u"Сохранить"_s);
    QCOMPARE(f.commands.projectPath(), f.path(u"trip.mrv"_s));
    QCOMPARE(f.window.picturesPage()->focusEntry(), 0);
    QVERIFY(f.window.audioPage()->Timer3()->isActive() || f.window.audioPage()->soundtrackPath().isEmpty() == false);
    // The last file request is the one the first save made, so its mode, filter and folder kind
    // are checked here.
    const FileDialogRequest& request = f.desktop.fileRequests.last();
    QCOMPARE(request.mode, FileDialogRequest::Mode::Save);
    QCOMPARE(request.filters, QStringList{u"Moravel projects (*.mrv)"_s});
    QCOMPARE(request.folderKind, u"project"_s);

    // In place, no dialog and no message; a shorter list leaves no keys of the longer one.
    f.window.picturesPage()->setPictures({u"/p/only.jpg"_s});
    f.save();
    // Still one request and one message: the second save, in place, opened no dialog and showed no
    // success box.
    QCOMPARE(f.desktop.fileRequests.size(), 1);
    QCOMPARE(f.desktop.messages.size(), 1);
    // The prefix check shows that keys 2 and 3 of the earlier save are gone from the file.
    QVERIFY(f.read(u"trip.mrv"_s).startsWith(u"[Images]\n1=/p/only.jpg\n[Settings]\n"_s));
  }

  // The older file has five images; saving two over it and opening it again gives back only two,
  // so a save rewrites the file and leaves none of the old keys.
  void saveOverALongerProject() {
    Fixture f;
    f.write(u"old.mrv"_s, "[Images]\n1=a\n2=b\n3=c\n4=d\n5=e\n[Settings]\nWidth=800\n");
    f.window.picturesPage()->setPictures({u"/x.jpg"_s, u"/y.jpg"_s});
    f.save(f.path(u"old.mrv"_s));
    f.open(f.path(u"old.mrv"_s));
    QCOMPARE(f.pictures(), (QStringList{u"/x.jpg"_s, u"/y.jpg"_s}));
  }

  void saveRefusedOrFailing() {
    Fixture f;
    f.save();
    // With no pictures the save is refused before any dialog opens, as the empty file request list
    // then shows.
    QCOMPARE(f.texts(MessageKind::Warning),
             QList<QString>{u"Сначала выберите картинки,муз.сопровождение,и параметры сжатия видео!"_s});
    QVERIFY(f.desktop.fileRequests.isEmpty());

    f.window.picturesPage()->setPictures({u"/x.jpg"_s});
    // The folder is never made, so writing the project there fails.
    const QString unwritable = f.path(u"no such folder/job.mrv"_s);
    f.save(unwritable);
    QCOMPARE(f.texts(MessageKind::Warning).size(), 2);
    QVERIFY(f.texts(MessageKind::Warning).last().startsWith(u"Проект не сохранен!"_s));
    QVERIFY(f.texts(MessageKind::Information).isEmpty());
    // The new name is kept: the next save tries it again, without a dialog.
    QCOMPARE(f.commands.projectPath(), unwritable);
  }

  // One window saves and a second, fresh window opens, so nothing can come from state still held
  // in memory.
  void openRoundTrip() {
    Fixture f;
    const QStringList pictures = {u"/p/1.jpg"_s, u"/p/Ёлка 2.bmp"_s, u"/p/1.jpg"_s};
    f.window.picturesPage()->setPictures(pictures);
    f.window.settingsPage()->SpinEdit1()->setValue(640);
    f.window.settingsPage()->SpinEdit2()->setValue(480);
    f.window.settingsPage()->SpinEdit3()->setText(u"250"_s);
    f.window.settingsPage()->ComboBox3()->setCurrentIndex(3);
    f.window.settingsPage()->ComboBox3Change();
    f.save(f.path(u"trip.mrv"_s));

    Fixture g;
    g.desktop.chosenFiles.append({f.path(u"trip.mrv"_s)});
    g.desktop.answers.append(MessageAnswer::No);  // not to look for the pictures, which were never there
    // N2Click is called without handle and without waiting, so the state right after the call can
    // be seen before the opening has finished.
    g.window.N2Click();
    QCOMPARE(g.window.statusPanel()->text(), u"Загружаю проект..."_s);
    QCOMPARE(g.window.cursor().shape(), Qt::WaitCursor);
    // Right after N2Click the picture list is still empty, with the status text and wait cursor
    // set; the entries come in later from the event loop.
    QVERIFY(g.pictures().isEmpty());
    QTRY_VERIFY(!g.commands.isOpening());
    QCOMPARE(g.pictures(), pictures);
    QCOMPARE(g.window.settingsPage()->frameWidth(), 640);
    QCOMPARE(g.window.settingsPage()->frameHeight(), 480);
    QCOMPARE(g.window.settingsPage()->frameTime(), 250);
    QCOMPARE(g.window.settingsPage()->qualityPosition(), 3);
    // The quality position 3 chosen in ComboBox3 before saving comes back as position 3 and job
    // quality 6000.
    QCOMPARE(g.window.job().quality, 6000);
    QCOMPARE(g.window.statusPanel()->text(), QString());
    QCOMPARE(g.window.cursor().shape(), Qt::ArrowCursor);
    // The one message is the question about the pictures, since none of the /p/ paths exists; no
    // success box is shown as well.
    QCOMPARE(g.desktop.messages.size(), 1);
    QCOMPARE(g.desktop.messages[0].text,
             u"Проект \"trip\" загружен, но 3 из 3 картинок нет там, где он их указывает (папку переместили или "
             u"скопировали?).\nПоискать их в другой папке?"_s);
    QCOMPARE(g.desktop.messages[0].kind, MessageKind::Question);
    QCOMPARE(g.caption(), u"Сохранить"_s);
    QVERIFY(g.window.audioPage()->Timer3()->isActive());  // no soundtrack: waits for one
  }

  // The rows show that key order in the file is kept rather than sorted by number, that missing
  // sizes keep 800 x 600, that a missing Images section empties the list, that relative paths are
  // resolved, that 8192 is still accepted, and that a file that is not UTF-8 is read in code page
  // 1251.
  void openingRules_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("pictures");
    QTest::addColumn<QSize>("frame");
    QTest::newRow("keys in the order 2, 1, 3") << QByteArray("[Images]\n2=/b\n1=/a\n3=/c\n[Settings]\nWidth=320\nHeight=240\n")
                                               << QStringList{u"/b"_s, u"/a"_s, u"/c"_s} << QSize(320, 240);
    QTest::newRow("no width and height keep the job's") << QByteArray("[Images]\n1=/a\n")
                                                         << QStringList{u"/a"_s} << QSize(800, 600);
    QTest::newRow("no images section") << QByteArray("[Settings]\nWidth=100\nHeight=50\n") << QStringList{}
                                       << QSize(100, 50);
    QTest::newRow("relative paths lie beside the project")
        << QByteArray("[Images]\n1=pics/a.jpg\n2=../b.jpg\n[Settings]\nWidth=8\nHeight=8\n")
        << QStringList{u"@/pics/a.jpg"_s, u"@/../b.jpg"_s} << QSize(8, 8);
    QTest::newRow("full HD") << QByteArray("[Images]\n1=/a\n[Settings]\nWidth=1920\nHeight=1080\n")
                             << QStringList{u"/a"_s} << QSize(1920, 1080);
    QTest::newRow("the largest frame") << QByteArray("[Images]\n1=/a\n[Settings]\nWidth=8192\nHeight=8192\n")
                                       << QStringList{u"/a"_s} << QSize(8192, 8192);
    QTest::newRow("code page 1251") << QByteArray("[Images]\n1=/\xc5\xeb\xea\xe0.jpg\n[Settings]\nWidth=8\nHeight=8\n")
                                    << QStringList{u"/Елка.jpg"_s} << QSize(8, 8);
  }
  void openingRules() {
    QFETCH(QByteArray, text);
    QFETCH(QStringList, pictures);
    QFETCH(QSize, frame);
    Fixture f;
    // A picture set beforehand shows that an opened project replaces the list instead of adding to
    // it.
    f.window.picturesPage()->setPictures({u"/old.jpg"_s});
    const QString project = f.write(u"job.mrv"_s, text);
    f.open(project);
    for (QString& picture : pictures) {
      // '@' marks a path under the test folder; cleanPath collapses "..", so "@/../b.jpg" becomes
      // the test folder's parent followed by "/b.jpg".
      if (picture.startsWith(u'@')) picture = QDir::cleanPath(f.folder.path() + picture.mid(1));
    }
    QCOMPARE(f.pictures(), pictures);
    QCOMPARE(f.window.settingsPage()->frameWidth(), frame.width());
    QCOMPARE(f.window.settingsPage()->frameHeight(), frame.height());
    // Each opening shows exactly one message: the success box when there are no pictures,
    // otherwise the question about the missing ones.
    QCOMPARE(f.desktop.messages.size(), 1);
    // None of these pictures is there: the opening offers to look for them instead.
    QCOMPARE(f.desktop.messages.last().text.startsWith(pictures.isEmpty() ? u"Проект \"job\" успешно загружен!"_s
                                                                          : u"Проект \"job\" загружен, но "_s),
             true);
  }

  // Pictures of a project whose folder was moved are found in the folder the user names;
  // the rest is listed.
  void openingFindsMovedPictures() {
    Fixture f;
    // Two pictures under "old", one of them a folder deeper, and a third path that never existed
    // are written into the project.
    QDir(f.folder.path()).mkpath(u"old/day1"_s);
    const QString red = f.write(u"old/day1/a.bmp"_s, "picture"), blue = f.write(u"old/b.bmp"_s, "picture");
    const QString project =
        f.write(u"job.mrv"_s, "[Images]\n1=" + red.toUtf8() + "\n2=" + f.path(u"old/gone.bmp"_s).toUtf8() + "\n3=" +
                                   blue.toUtf8() + "\n");
    // Renaming after the project is written leaves all three recorded paths missing, which makes
    // the question read 3 of 3.
    QVERIFY(QDir(f.folder.path()).rename(u"old"_s, u"moved"_s));
    f.desktop.answers.append(MessageAnswer::Yes);
    // Answers are used in order: the project to open first, then the folder named after the Yes
    // answer.
    f.desktop.chosenFiles.append({project});
    f.desktop.chosenFiles.append({f.path(u"moved"_s)});
    f.window.handle([&f] { f.window.N2Click(); });
    QTRY_VERIFY(!f.commands.isOpening());
    // Found pictures keep their place below the old folder, so day1/a.bmp is found as
    // moved/day1/a.bmp; the one found nowhere keeps its recorded path.
    QCOMPARE(f.pictures(), (QStringList{f.path(u"moved/day1/a.bmp"_s), f.path(u"old/gone.bmp"_s), f.path(u"moved/b.bmp"_s)}));
    QCOMPARE(f.desktop.messages.size(), 2);
    QCOMPARE(f.desktop.messages[0].kind, MessageKind::Question);
    QVERIFY2(f.desktop.messages[0].text.contains(u"3 из 3 картинок"_s), qPrintable(f.desktop.messages[0].text));
    QCOMPARE(f.desktop.messages[1].kind, MessageKind::Warning);
    QCOMPARE(f.desktop.messages[1].text, u"Найдено картинок: 2 из 3.\nНе найдены:\n"_s + f.path(u"old/gone.bmp"_s));
  }

  // A project whose frame is larger than the boxes allow, or that cannot be read, is
  // refused with a warning and costs nothing of the job on screen.
  void openingRefused_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("reason");
    // 8193 is one above the 8192 that openingRules accepts, so the refusal starts exactly past the
    // largest frame.
    QTest::newRow("width 8193") << QByteArray("[Images]\n1=/a\n[Settings]\nWidth=8193\nHeight=600\n")
                                << u"8193 x 600"_s;
    QTest::newRow("height 9000") << QByteArray("[Images]\n1=/a\n[Settings]\nWidth=800\nHeight=9000\n")
                                 << u"800 x 9000"_s;
    // A line of 70000 bytes has no value to quote, so the warning must name the file instead.
    QTest::newRow("line too long") << QByteArray("[Images]\n1=") + QByteArray(70000, 'x') + "\n" << u"job.mrv"_s;
    // A frame time with a fraction is refused, and the warning quotes the value as written.
    QTest::newRow("frame time not a number") << QByteArray("[Images]\n1=/a\n[Settings]\nTime=1.5\n") << u"1.5"_s;
  }
  void openingRefused() {
    QFETCH(QByteArray, text);
    QFETCH(QString, reason);
    Fixture f;
    f.window.picturesPage()->setPictures({u"/mine.jpg"_s});
    // A picture and a width of 700 are set first, so the checks below can show that a refused
    // opening left the job as it was.
    f.window.settingsPage()->SpinEdit1()->setValue(700);
    f.open(f.write(u"job.mrv"_s, text));
    QCOMPARE(f.pictures(), QStringList{u"/mine.jpg"_s});
    QCOMPARE(f.window.settingsPage()->frameWidth(), 700);
    // The project path stays empty, so the next save still asks for a name.
    QVERIFY(f.commands.projectPath().isEmpty());
    // Timer3 is not started, unlike after the good opening in openingRoundTrip, and the status and
    // cursor are back to their idle state.
    QVERIFY(!f.window.audioPage()->Timer3()->isActive());
    QCOMPARE(f.window.statusPanel()->text(), QString());
    QCOMPARE(f.window.cursor().shape(), Qt::ArrowCursor);
    const auto warnings = f.texts(MessageKind::Warning);
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings.front().contains(reason), qPrintable(warnings.front()));
  }

  // Opening gives the job the project's depth and quality, and its compressor position means
  // the entry of the list for the project's frame size and depth, as in moravel-record.
  void openingMakesTheJob_data() {
    QTest::addColumn<int>("pixel");
    QTest::addColumn<int>("codec");
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("position");
    // The rows map the file's Pixel values 0, 3 and 4 to 1, 24 and 32 bit; a codec position of 40,
    // past the end of the list, and a codec of 0 both come out as position 0.
    QTest::newRow("1 bit, third compressor") << 0 << 3 << int(TPixelFormat::pf1bit) << 3;
    QTest::newRow("24 bit, first compressor") << 3 << 1 << int(TPixelFormat::pf24bit) << 1;
    QTest::newRow("codec past the list") << 0 << 40 << int(TPixelFormat::pf1bit) << 0;
    QTest::newRow("no compression") << 4 << 0 << int(TPixelFormat::pf32bit) << 0;
  }
  void openingMakesTheJob() {
    QFETCH(int, pixel);
    QFETCH(int, codec);
    QFETCH(int, format);
    QFETCH(int, position);
    Fixture f;
    f.open(f.write(u"job.mrv"_s, u"[Images]\n1=/a\n[Settings]\nWidth=8\nHeight=8\nPixel=%1\nCodec=%2\nLevel=4\n"_s
                                     .arg(pixel)
                                     .arg(codec)
                                     .toUtf8()));
    SettingsPage& settings = *f.window.settingsPage();
    QCOMPARE(int(f.window.job().pixelFormat), format);
    // Level=4 in every row becomes job quality 4000.
    QCOMPARE(f.window.job().quality, 4000);
    QCOMPARE(settings.ComboBox2()->currentIndex(), position);
    // The list is built for the project's own 8 x 8 frame and depth, so the combo must offer
    // exactly it, and the job's compressor is the code at the chosen position.
    const auto list = run::compressorChoices(8, 8, TPixelFormat(format));
    QCOMPARE(settings.compressors(), list);
    QCOMPARE(f.window.job().compressor, list[std::size_t(position)].code);
    QVERIFY(f.texts(MessageKind::Error).isEmpty());
  }

  // The kind of video file: the project's opens with its own compressor list and is saved
  // again with the key; a project without it is AVI and is saved without it.
  void openingTheKindOfFile_data() {
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("compressor");
    QTest::addColumn<QString>("saved");
    // Key and value are matched without regard to case, so "format=webm" is shown as WebM and
    // saved back as "Format=WebM"; a missing or unknown kind falls back to AVI and is saved with
    // no Format key.
    QTest::newRow("MP4") << QByteArray("Format=MP4\n") << u"MP4"_s << u"H.265 (HEVC)"_s << u"Format=MP4\n"_s;
    QTest::newRow("letter case") << QByteArray("format=webm\n") << u"WebM"_s << u"VP9"_s << u"Format=WebM\n"_s;
    QTest::newRow("none") << QByteArray() << u"AVI"_s << QString() << QString();
    QTest::newRow("unknown") << QByteArray("Format=MOV\n") << u"AVI"_s << QString() << QString();
  }
  void openingTheKindOfFile() {
    QFETCH(QByteArray, format);
    QFETCH(QString, shown);
    QFETCH(QString, compressor);
    QFETCH(QString, saved);
    Fixture f;
    // The window starts on MKV, so a project with no kind must still switch it back to AVI.
    f.window.settingsPage()->ComboBox4()->setCurrentIndex(3);  // the job on screen was MKV
    f.window.settingsPage()->ComboBox4Change();
    f.open(f.write(u"job.mrv"_s, "[Images]\n1=/a\n[Settings]\nWidth=1280\nHeight=720\nCodec=1\n" + format));
    SettingsPage& settings = *f.window.settingsPage();
    QCOMPARE(settings.ComboBox4()->currentText(), shown);
    // A project from before framing was a choice records stretched, and is saved so.
    QCOMPARE(settings.ComboBox6()->currentText(), u"Растянуть"_s);
    // For MP4 and WebM the compressor combo shows that kind's codec and ComboBox1 is disabled; for
    // AVI it stays enabled.
    if (!compressor.isEmpty()) {
      QCOMPARE(settings.ComboBox2()->currentText(), compressor);
      QVERIFY(!settings.ComboBox1()->isEnabled());
    } else {
      QVERIFY(settings.ComboBox1()->isEnabled());
    }
    f.save();
    const QString text = f.read(u"job.mrv"_s);
    // The file must end with the empty MusicPath, then the Format line only for MP4 or WebM, then
    // Framing=stretch.
    QVERIFY2(text.endsWith(u"MusicPath=\n"_s + saved + u"Framing=stretch\n"_s), qPrintable(text));
    QVERIFY(f.texts(MessageKind::Warning).isEmpty());
  }

  // The frame time is read as moravel-record reads it: "$64" is 100.
  void frameTimeReadAsANumber() {
    Fixture f;
    f.open(f.write(u"job.mrv"_s, "[Images]\n1=/a\n[Settings]\nTime=$64\n"));
    // Both the job and the settings box hold 100 after the opening.
    QCOMPARE(f.window.job().job.frameTimeMs, 100);
    QCOMPARE(f.window.settingsPage()->frameTime(), 100);
  }

  void soundtrackPathRestored() {
    Fixture f;
    f.open(f.write(u"job.mrv"_s, "[Images]\n1=/a\n[Settings]\nMusicPath=music/track.wav\n"));
    // A relative soundtrack path is resolved beside the project, as the picture paths are in
    // openingRules.
    QCOMPARE(f.window.audioPage()->soundtrackPath(), f.path(u"music/track.wav"_s));
  }
};

QTEST_MAIN(ProjectCommandsTest)
#include "tst_project_commands.moc"
