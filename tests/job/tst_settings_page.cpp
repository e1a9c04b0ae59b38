// The video settings page: start values and layout, the compressor list's position rules,
// what reaches the job and when, the list for the shown frame, key handling, and the compressor
// options dialog.
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "engine/avi/avi_services.h"
#include "engine/codecs/compressor.h"
#include "engine/container/container_kind.h"
#include "job/pages/compressor_options_dialog.h"
#include "job/pages/frame_time_box.h"
#include "job/pages/settings_page.h"
#include "tests/support/fake_desktop.h"

using namespace moravel;
using namespace Qt::StringLiterals;

namespace {

// The page on a plain window, showing a new job.
struct Fixture {
  // Built in declaration order, so the desktop, window and job exist before page's initializer
  // uses them; page is destroyed first and, as a Qt child, leaves its parent before the window
  // goes.
  testing::FakeDesktop desktop;
  QWidget window;
  run::RecordingPlan job;
  SettingsPage page{&window, desktop, job};

  Fixture() {
    window.resize(800, 300);
    page.show();
    window.show();
  }
  // Chooses an entry as a user does: focus the list and walk to it with the arrow keys.
  void choose(QComboBox* box, int position) {
    // Home starts from entry 0 on every call, then one Down per step, so each entry passed is
    // chosen in turn and its change handlers run; formatChoice counts these.
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Home);
    for (int i = 0; i < position; ++i) QTest::keyClick(box, Qt::Key_Down);
  }
  int errors() const {
    int count = 0;
    // Counts only error messages; other kinds recorded by the fake desktop are ignored.
    for (const auto& m : desktop.messages) count += m.kind == MessageKind::Error ? 1 : 0;
    return count;
  }
};

int indexOfCode(QComboBox* box, const QString& code) {
  // Entry 0 is skipped; a match needs the code followed by a space, so a code that merely begins
  // another entry's code does not match. Returns -1 when no entry has the code.
  for (int i = 1; i < box->count(); ++i) {
    if (box->itemText(i).startsWith(code + u' ')) return i;
  }
  return -1;
}

}  // namespace

// Each private slot is one test; a slot ending in _data supplies rows for its namesake, which
// builds a new Fixture per row.
class SettingsPageTest : public QObject {
  Q_OBJECT

 private slots:
  void startState() {
    Fixture f;
    QCOMPARE(f.page.objectName(), u"GroupBox5"_s);
    QCOMPARE(f.page.title(), u"Настройки видео"_s);
    // A new job shows 800 x 600, 1000 ms per frame, 32 bit depth, the second quality entry and no
    // compression, and the job holds the matching pf32bit, 9000 and an empty compressor code.
    QCOMPARE(f.page.frameWidth(), 800);
    QCOMPARE(f.page.frameHeight(), 600);
    QCOMPARE(f.page.frameTime(), 1000);
    QCOMPARE(f.page.ComboBox1()->currentText(), u"32 Bit"_s);
    QCOMPARE(f.page.ComboBox3()->currentText(), u"Очень высокое"_s);
    QCOMPARE(f.page.ComboBox2()->currentIndex(), 0);
    QCOMPARE(f.page.ComboBox2()->itemText(0), u"No Compression"_s);
    // Depth texts are compared exactly, padding spaces included.
    const QStringList depths = {u"  1 Bit "_s, u"  4 Bit  "_s, u"  8 Bit"_s, u"24 Bit"_s, u"32 Bit"_s};
    for (int i = 0; i < depths.size(); ++i) QCOMPARE(f.page.ComboBox1()->itemText(i), depths[i]);
    // What the page shows is the job.
    QCOMPARE(f.job.pixelFormat, TPixelFormat::pf32bit);
    QCOMPARE(f.job.quality, 9000);
    QCOMPARE(f.job.compressor, std::string());
  }

  // The list offers what moravel-record --list-compressors lists for the shown frame size and
  // depth, and follows every change of them.
  void compressorListFollowsTheShownFrame() {
    Fixture f;
    const auto listed = [&f] {
      QStringList texts;
      for (int i = 0; i < f.page.ComboBox2()->count(); ++i) texts << f.page.ComboBox2()->itemText(i);
      return texts;
    };
    const auto expected = [](int width, int height, TPixelFormat format) {
      QStringList texts;
      for (const auto& entry : run::compressorChoices(width, height, format)) {
        // An entry with a code shows as code, space, name; the entry without a code shows its name
        // alone.
        texts << (entry.code.empty() ? QString::fromStdString(entry.name)
                                     : QString::fromStdString(entry.code + ' ' + entry.name));
      }
      return texts;
    };
    QCOMPARE(listed(), expected(800, 600, TPixelFormat::pf32bit));
    // Each change of width, height or depth reaches the job and refills the list for the new
    // frame: 200 x 600, then 200 x 150, then depth entry 3 (24 bit), then back to 800 x 600.
    f.page.SpinEdit1()->setValue(200);
    QCOMPARE(f.job.job.width, 200);
    QCOMPARE(listed(), expected(200, 600, TPixelFormat::pf32bit));
    f.page.SpinEdit2()->setValue(150);
    QCOMPARE(f.job.job.height, 150);
    QCOMPARE(listed(), expected(200, 150, TPixelFormat::pf32bit));
    f.choose(f.page.ComboBox1(), 3);
    QCOMPARE(listed(), expected(200, 150, TPixelFormat::pf24bit));
    f.page.SpinEdit1()->setValue(800);
    f.page.SpinEdit2()->setValue(600);
    QCOMPARE(listed(), expected(800, 600, TPixelFormat::pf24bit));
    QCOMPARE(f.page.compressors(), run::compressorChoices(800, 600, TPixelFormat::pf24bit));
  }

  // A job set from elsewhere (an opened project, a fitted frame time) shows as it is; a
  // compressor position from a project names the entry of the list for the job's frame.
  void showJob_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("shown");
    // Positions 3 and 0 show as given; 40 lies past the list for 640 x 480 at 24 bit and falls
    // back to entry 0.
    QTest::newRow("third entry") << 3 << 3;
    QTest::newRow("no compression") << 0 << 0;
    QTest::newRow("past the list") << 40 << 0;
  }
  void showJob() {
    QFETCH(int, position);
    QFETCH(int, shown);
    Fixture f;
    f.job.job.width = 640;
    f.job.job.height = 480;
    f.job.job.frameTimeMs = 100;
    f.job.pixelFormat = TPixelFormat::pf24bit;
    f.job.quality = 4000;
    f.job.compressorPosition = position;
    f.page.showJob();
    QCOMPARE(f.page.frameWidth(), 640);
    QCOMPARE(f.page.frameHeight(), 480);
    QCOMPARE(f.page.frameTime(), 100);
    // Depth pf24bit shows at position 3 and quality 4000 at position 4.
    QCOMPARE(f.page.depthPosition(), 3);
    QCOMPARE(f.page.qualityPosition(), 4);
    QCOMPARE(f.page.compressorPosition(), shown);
    const auto choices = run::compressorChoices(640, 480, TPixelFormat::pf24bit);
    // showJob hands the code of the shown entry to the job and clears compressorPosition, so the
    // position is used once and the code rules after that.
    QCOMPARE(f.job.compressor, choices[std::size_t(shown)].code);
    QVERIFY(!f.job.compressorPosition);
    // A compressor given by its code shows at its place in the list.
    f.job.compressor = choices[1].code;
    f.page.showJob();
    QCOMPARE(f.page.compressorPosition(), 1);
  }

  void layout_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QString>("accessible");
    // Each row gives object name, position and height; a width of -1 leaves the width unchecked
    // (the labels), and an empty accessible name skips that check.
    QTest::newRow("width") << u"SpinEdit1"_s << QRect(8, 40, 89, 24) << u"Ширина кадра"_s;
    QTest::newRow("height") << u"SpinEdit2"_s << QRect(104, 40, 89, 24) << u"Высота кадра"_s;
    QTest::newRow("time") << u"SpinEdit3"_s << QRect(208, 40, 89, 24) << u"Время кадра(сек)"_s;
    QTest::newRow("depth") << u"ComboBox1"_s << QRect(320, 40, 81, 23) << u"Фомат пикселей"_s;
    QTest::newRow("compressor") << u"ComboBox2"_s << QRect(8, 91, 249, 23) << u"Сжатие(кодек)"_s;
    QTest::newRow("quality") << u"ComboBox3"_s << QRect(272, 91, 129, 23) << u"Уровень сжатия"_s;
    QTest::newRow("options") << u"Button3"_s << QRect(168, 120, 233, 25) << u"Опции сжатия(настройка кодека)"_s;
    QTest::newRow("file format") << u"ComboBox4"_s << QRect(8, 171, 89, 23) << u"Формат файла"_s;
    QTest::newRow("frame sizes") << u"ComboBox5"_s << QRect(104, 171, 121, 23) << u"Размер кадра"_s;
    QTest::newRow("appearance group") << u"GroupBox8"_s << QRect(240, 150, 257, 95) << u"Показ картинок"_s;
    QTest::newRow("framing") << u"ComboBox6"_s << QRect(8, 32, 121, 23) << u"Картинка в кадре"_s;
    QTest::newRow("transition") << u"ComboBox7"_s << QRect(136, 32, 113, 23) << u"Переход"_s;
    QTest::newRow("transition time") << u"SpinEdit4"_s << QRect(8, 70, 121, 23) << u"Время перехода(мс)"_s;
    QTest::newRow("frame rate") << u"ComboBox8"_s << QRect(136, 70, 113, 23) << u"Кадров в секунду"_s;
    QTest::newRow("fade-in") << u"SpinEdit5"_s << QRect(408, 40, 89, 24) << u"Нарастание(мс)"_s;
    QTest::newRow("fade-out") << u"SpinEdit6"_s << QRect(408, 91, 89, 23) << u"Затухание(мс)"_s;
    QTest::newRow("motion") << u"CheckBox1"_s << QRect(408, 122, 89, 23) << u"Движение"_s;
    QTest::newRow("file format label") << u"Label17"_s << QRect(8, 152, -1, 15) << QString();
    QTest::newRow("width label") << u"Label4"_s << QRect(8, 16, -1, 15) << QString();
    QTest::newRow("quality label") << u"Label12"_s << QRect(296, 72, -1, 15) << QString();
  }
  void layout() {
    QFETCH(QString, name);
    QFETCH(QRect, place);
    QFETCH(QString, accessible);
    Fixture f;
    auto* control = f.page.findChild<QWidget*>(name);
    QVERIFY(control != nullptr);
    QCOMPARE(control->pos(), place.topLeft());
    QCOMPARE(control->height(), place.height());
    if (place.width() > 0) QCOMPARE(control->width(), place.width());
    if (!accessible.isEmpty()) QCOMPARE(control->accessibleName(), accessible);
  }

  // The list keeps its position over a refill, not its compressor, and hands what it now
  // shows to the job.
  void compressorListPositionRule_data() {
    QTest::addColumn<int>("fromDepth");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("toDepth");
    QTest::addColumn<int>("expectedPosition");
    // Rows: depth entry chosen first, compressor code chosen there, depth entry changed to, and
    // the position expected after the refill. From 24 bit to 1 bit, ZMBV's position lies past the
    // new list, so entry 0 shows; from 24 bit to 8 bit, H264's position 2 is kept though another
    // compressor now sits there.
    QTest::newRow("position beyond the new list falls back to entry 0") << 3 << u"ZMBV"_s << 0 << 0;
    QTest::newRow("position kept, another compressor now") << 3 << u"H264"_s << 2 << 2;
    QTest::newRow("same list") << 4 << u"MJPG"_s << 3 << 1;
    QTest::newRow("no compression stays") << 4 << QString() << 0 << 0;
  }
  void compressorListPositionRule() {
    QFETCH(int, fromDepth);
    QFETCH(QString, code);
    QFETCH(int, toDepth);
    QFETCH(int, expectedPosition);
    Fixture f;
    f.choose(f.page.ComboBox1(), fromDepth);
    // An empty code stands for entry 0, no compression.
    const int position = code.isEmpty() ? 0 : indexOfCode(f.page.ComboBox2(), code);
    QVERIFY(position >= 0);
    f.choose(f.page.ComboBox2(), position);
    // Choosing the entry alone puts its code into the job.
    QCOMPARE(f.job.compressor, code.toStdString());

    f.choose(f.page.ComboBox1(), toDepth);
    QCOMPARE(f.page.ComboBox2()->currentIndex(), expectedPosition);
    // After the refill the job holds the code of whatever the list now shows, and the refill
    // reports no error.
    QCOMPARE(f.job.compressor, f.page.shownCompressorCode());
    QCOMPARE(f.errors(), 0);
  }

  void depthAndQualityReachTheJob_data() {
    QTest::addColumn<int>("depth");
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("quality");
    QTest::addColumn<int>("value");
    // Depth entries 0 to 3 give pf1bit, pf4bit, pf8bit and pf24bit; quality entries 0, 2, 3 and 4
    // give 10000, 8000, 6000 and 4000, with entry 1, the start, at 9000.
    QTest::newRow("1 bit, best") << 0 << int(TPixelFormat::pf1bit) << 0 << 10000;
    QTest::newRow("4 bit, high") << 1 << int(TPixelFormat::pf4bit) << 2 << 8000;
    QTest::newRow("8 bit, medium") << 2 << int(TPixelFormat::pf8bit) << 3 << 6000;
    QTest::newRow("24 bit, low") << 3 << int(TPixelFormat::pf24bit) << 4 << 4000;
  }
  void depthAndQualityReachTheJob() {
    QFETCH(int, depth);
    QFETCH(int, format);
    QFETCH(int, quality);
    QFETCH(int, value);
    Fixture f;
    f.choose(f.page.ComboBox1(), depth);
    f.choose(f.page.ComboBox3(), quality);
    QCOMPARE(int(f.job.pixelFormat), format);
    QCOMPARE(f.job.quality, value);
    // A depth change also refills the compressor list for 800 x 600 at the new depth.
    QCOMPARE(f.page.compressors(), run::compressorChoices(800, 600, TPixelFormat(format)));
  }

  void noCompressionAfterACompressor() {
    Fixture f;
    f.choose(f.page.ComboBox2(), indexOfCode(f.page.ComboBox2(), u"FFV1"_s));
    QCOMPARE(f.job.compressor, std::string("FFV1"));
    // Entry 0 clears the code, which means no compression.
    f.choose(f.page.ComboBox2(), 0);
    QCOMPARE(f.job.compressor, std::string());
  }

  void sizeBoxKeys_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("expected");
    // End and three backspaces erase the three digits of 800.
    const QList<int> erase{Qt::Key_End, Qt::Key_Backspace, Qt::Key_Backspace, Qt::Key_Backspace};
    // From 800, typing 1920 gives 1920 and one backspace gives 80; letters are dropped, so "6x4"
    // gives 64; at 8192 an added 0 would make 81920 and is refused; Up adds 1; Up at 8192 and Down
    // at 0 stay, so the box runs from 0 to 8192.
    QTest::newRow("typed digits") << 800 << erase << u"1920"_s << 1920;
    QTest::newRow("backspace") << 800 << QList<int>{Qt::Key_End, Qt::Key_Backspace} << QString() << 80;
    QTest::newRow("letters refused") << 800 << erase << u"6x4"_s << 64;
    QTest::newRow("beyond the top refused") << 8192 << QList<int>{Qt::Key_End} << u"0"_s << 8192;
    QTest::newRow("up steps") << 800 << QList<int>{Qt::Key_Up} << QString() << 801;
    QTest::newRow("up at the top stays") << 8192 << QList<int>{Qt::Key_Up} << QString() << 8192;
    QTest::newRow("down at 0 stays") << 0 << QList<int>{Qt::Key_Down} << QString() << 0;
  }
  void sizeBoxKeys() {
    QFETCH(int, start);
    QFETCH(QList<int>, keys);
    QFETCH(QString, typed);
    QFETCH(int, expected);
    Fixture f;
    QSpinBox* box = f.page.SpinEdit1();
    box->setValue(start);
    box->setFocus();
    for (const int key : keys) QTest::keyClick(box, Qt::Key(key));
    if (!typed.isEmpty()) QTest::keyClicks(box, typed);
    QCOMPARE(f.page.frameWidth(), expected);
    // The value reaches the job as well as the page.
    QCOMPARE(f.job.job.width, expected);
  }

  void frameTimeKeys_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    // The box takes an optional sign and digits: "-5" reads as -5 and "+7" as 7; an empty text and
    // "1.5" keep their text but read as 0; letters are dropped as typed, so "2a0x" leaves "20".
    QTest::newRow("minus five") << u"-5"_s << u"-5"_s << -5;
    QTest::newRow("empty reads as zero") << QString() << QString() << 0;
    QTest::newRow("a fraction reads as zero") << u"1.5"_s << u"1.5"_s << 0;
    QTest::newRow("letters refused") << u"2a0x"_s << u"20"_s << 20;
    QTest::newRow("plus sign") << u"+7"_s << u"+7"_s << 7;
  }
  void frameTimeKeys() {
    QFETCH(QString, typed);
    QFETCH(QString, text);
    QFETCH(int, value);
    Fixture f;
    FrameTimeBox* box = f.page.SpinEdit3();
    // Cleared first, so only the typed keys make up the text.
    box->setText({});
    box->setFocus();
    QTest::keyClicks(box, typed);
    QTest::keyClick(box, Qt::Key_Return);  // refused: the text stays
    QCOMPARE(box->text(), text);
    QCOMPARE(f.page.frameTime(), value);
    QCOMPARE(f.job.job.frameTimeMs, value);
  }

  void frameTimeStepsWithoutBounds() {
    Fixture f;
    FrameTimeBox* box = f.page.SpinEdit3();
    box->setValue(0);
    box->setFocus();
    // Down from 0 gives -1, so there is no lower bound at 0; Up at the largest 32-bit value leaves
    // it there instead of wrapping.
    QTest::keyClick(box, Qt::Key_Down);
    QCOMPARE(f.page.frameTime(), -1);
    box->setValue(std::numeric_limits<std::int32_t>::max());
    QTest::keyClick(box, Qt::Key_Up);
    QCOMPARE(f.page.frameTime(), std::numeric_limits<std::int32_t>::max());
  }

  void listsIgnoreLetters() {
    Fixture f;
    QComboBox* quality = f.page.ComboBox3();
    quality->setFocus();
    // A key event with text but no key code; the list keeps entry 1 (9000), so choosing by typed
    // letters is off, while End still reaches the last entry, 4000.
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, u"Н"_s);  // would jump to "Низкое"
    QApplication::sendEvent(quality, &letter);
    QCOMPARE(quality->currentIndex(), 1);
    QCOMPARE(f.job.quality, 9000);
    QTest::keyClick(quality, Qt::Key_End);
    QCOMPARE(quality->currentIndex(), 4);
    QCOMPARE(f.job.quality, 4000);
  }

  void compressorOptions() {
    Fixture f;
    // No compressor shown: nothing opens.
    f.page.Button3()->click();
    QVERIFY(f.desktop.modalRuns.isEmpty());
    // A compressor without settings opens nothing either.
    f.choose(f.page.ComboBox2(), indexOfCode(f.page.ComboBox2(), u"FFV1"_s));
    f.page.Button3()->click();
    QVERIFY(f.desktop.modalRuns.isEmpty());

    f.choose(f.page.ComboBox2(), indexOfCode(f.page.ComboBox2(), u"MJPG"_s));
    // MJPG from the process-wide compressor table, found by its four-character code; its first
    // setting is changed below.
    codecs::Compressor* mjpg = codecs::CompressorTable::instance().find(avi::mmioStringToFOURCCA("MJPG", 0));
    QVERIFY(mjpg != nullptr);
    const int before = mjpg->settings().items().at(0).current;
    // The choice after the current one, wrapping around: with 3 choices and current 2, other is 0.
    const int other = (before + 1) % int(mjpg->settings().items().at(0).choices.size());

    // Cancel changes nothing.
    f.desktop.whileModal = [&](QDialog& dialog) {
      // The fake desktop runs this while the dialog is modal; the dialog shows one box per
      // setting, starting at its current value.
      auto& options = static_cast<CompressorOptionsDialog&>(dialog);
      QCOMPARE(options.choiceBoxes().size(), 1);
      QCOMPARE(options.choiceBoxes().at(0)->currentIndex(), before);
      options.choiceBoxes().at(0)->setCurrentIndex(other);
      // Rejecting discards the changed box, so the compressor keeps before.
      dialog.reject();
    };
    f.page.Button3()->click();
    QCOMPARE(f.desktop.modalRuns.size(), 1);
    QCOMPARE(mjpg->settings().items().at(0).current, before);

    // OK applies to the next recording.
    f.desktop.whileModal = [&](QDialog& dialog) {
      static_cast<CompressorOptionsDialog&>(dialog).choiceBoxes().at(0)->setCurrentIndex(other);
      // Accepting writes the box's choice into the compressor's settings.
      dialog.accept();
    };
    f.page.Button3()->click();
    QCOMPARE(mjpg->settings().items().at(0).current, other);
    // The table lives for the whole process, so the first setting is put back for the tests that
    // run after this one.
    mjpg->settings().items().at(0).current = before;
  }

  void lockedWhileRecording() {
    Fixture f;
    // While locked, every listed control is disabled; unlocking turns the compressor and depth
    // lists on again.
    f.page.setCommandsLocked(true);
    for (QWidget* control : std::initializer_list<QWidget*>{f.page.SpinEdit1(), f.page.SpinEdit3(), f.page.ComboBox1(),
                                                            f.page.ComboBox2(), f.page.Button3(), f.page.ComboBox4(),
                                                            f.page.ComboBox5(), f.page.ComboBox6(), f.page.ComboBox7(),
                                                            f.page.SpinEdit4(), f.page.ComboBox8(),
                                                            f.page.SpinEdit5(), f.page.SpinEdit6(),
                                                            f.page.CheckBox1()}) {
      QVERIFY(!control->isEnabled());
    }
    f.page.setCommandsLocked(false);
    QVERIFY(f.page.ComboBox2()->isEnabled());
    QVERIFY(f.page.ComboBox1()->isEnabled());
    // Unlocking keeps what the kind of file rules out.
    f.choose(f.page.ComboBox4(), 1);
    // Entry 1 of the file format list is not AVI: after a lock and unlock, the depth list and
    // options button stay off while the format list itself is on.
    f.page.setCommandsLocked(true);
    f.page.setCommandsLocked(false);
    QVERIFY(f.page.ComboBox4()->isEnabled());
    QVERIFY(!f.page.ComboBox1()->isEnabled());
    QVERIFY(!f.page.Button3()->isEnabled());
  }

  // The kind of file chooses the compressor list; depth and options are the AVI writer's.
  void formatChoice_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("target");
    // Rows: format entry, the compressor list it brings, the code of its entry 0, and the target
    // path with .avi replaced by the format's extension.
    QTest::newRow("MP4") << 1 << QStringList{u"H.264"_s, u"H.265 (HEVC)"_s} << u"H264"_s << u"/v/trip.mp4"_s;
    QTest::newRow("WebM") << 2 << QStringList{u"VP9"_s} << u"VP90"_s << u"/v/trip.webm"_s;
    QTest::newRow("MKV") << 3
                         << QStringList{u"H.264"_s, u"H.265 (HEVC)"_s, u"VP9"_s, u"FFV1 lossless"_s, u"Motion JPEG"_s}
                         << u"H264"_s << u"/v/trip.mkv"_s;
  }
  void formatChoice() {
    QFETCH(int, position);
    QFETCH(QStringList, list);
    QFETCH(QString, code);
    QFETCH(QString, target);
    Fixture f;
    QCOMPARE(f.page.ComboBox4()->currentText(), u"AVI"_s);
    QCOMPARE(f.page.ComboBox4()->count(), 4);
    f.job.job.target = "/v/trip.avi";
    QSignalSpy changed(&f.page, &SettingsPage::formatChanged);
    f.choose(f.page.ComboBox4(), position);
    QCOMPARE(changed.size(), position);  // each entry the arrow keys pass is a choice
    QStringList shown;
    for (int i = 0; i < f.page.ComboBox2()->count(); ++i) shown << f.page.ComboBox2()->itemText(i);
    QCOMPARE(shown, list);
    // A format change shows entry 0 and hands its code to the job, with the container kind found
    // at the same position in containerKinds().
    QCOMPARE(f.page.ComboBox2()->currentIndex(), 0);
    QCOMPARE(f.job.compressor, code.toStdString());
    QCOMPARE(f.job.container, containerKinds()[std::size_t(position)].kind);
    QCOMPARE(f.job.job.target, target.toStdString());
    // The scratch file name is derived from the new target by scratchNameFor.
    QCOMPARE(f.job.job.scratchFile, run::scratchNameFor(target.toStdString()));
    // Outside AVI the depth list and options button are off; quality stays on.
    QVERIFY(!f.page.ComboBox1()->isEnabled());
    QVERIFY(!f.page.Button3()->isEnabled());
    QVERIFY(f.page.ComboBox3()->isEnabled());

    // Back to AVI: its own list, depth and options again.
    f.choose(f.page.ComboBox4(), 0);
    QCOMPARE(f.page.ComboBox2()->itemText(0), u"No Compression"_s);
    QCOMPARE(f.job.compressor, std::string());
    QCOMPARE(f.job.job.target, std::string("/v/trip.avi"));
    QVERIFY(f.page.ComboBox1()->isEnabled());
    QVERIFY(f.page.Button3()->isEnabled());

    // A job whose kind changed elsewhere shows it.
    f.job.container = containerKinds()[std::size_t(position)].kind;
    f.page.showJob();
    QCOMPARE(f.page.ComboBox4()->currentIndex(), position);
    QCOMPARE(f.page.ComboBox2()->itemText(0), list.front());
    QVERIFY(!f.page.ComboBox1()->isEnabled());
  }

  // A size from the list sets both boxes; typed sizes show their entry, or "своё".
  void frameSizes() {
    Fixture f;
    QComboBox* sizes = f.page.ComboBox5();
    // Six sizes and a last custom entry, "своё", at position 6; the start is 800 x 600.
    const QStringList expected{u"640 x 480"_s,   u"800 x 600"_s,   u"1024 x 768"_s, u"1280 x 720"_s,
                               u"1920 x 1080"_s, u"3840 x 2160"_s, u"своё"_s};
    QStringList shown;
    for (int i = 0; i < sizes->count(); ++i) shown << sizes->itemText(i);
    QCOMPARE(shown, expected);
    QCOMPARE(sizes->currentText(), u"800 x 600"_s);
    const struct {
      int position;
      int width;
      int height;
    } picks[] = {{4, 1920, 1080}, {5, 3840, 2160}, {0, 640, 480}};
    // Each pick sets both boxes and the job, and leaves the list on that entry.
    for (const auto& pick : picks) {
      f.choose(sizes, pick.position);
      QCOMPARE(f.page.frameWidth(), pick.width);
      QCOMPARE(f.page.frameHeight(), pick.height);
      QCOMPARE(f.job.job.width, pick.width);
      QCOMPARE(f.job.job.height, pick.height);
      QCOMPARE(sizes->currentIndex(), pick.position);
    }
    // After the last pick (640 x 480), a width of 1280 gives 1280 x 480, which matches no entry,
    // so the custom entry shows; a height of 720 then matches 1280 x 720.
    f.page.SpinEdit1()->setValue(1280);
    QCOMPARE(sizes->currentText(), u"своё"_s);
    f.page.SpinEdit2()->setValue(720);
    QCOMPARE(sizes->currentText(), u"1280 x 720"_s);
    // "своё" itself keeps the typed size.
    f.page.SpinEdit1()->setValue(1000);
    sizes->setCurrentIndex(6);
    // The change handler is called directly after setting the index; choosing the custom entry
    // keeps 1000 x 720 rather than setting a size.
    f.page.ComboBox5Change();
    QCOMPARE(f.job.job.width, 1000);
    QCOMPARE(f.job.job.height, 720);
    // An opened job shows its entry.
    f.job.job.width = 1920;
    f.job.job.height = 1080;
    // showJob picks the entry matching the job's size and puts that size into the boxes.
    f.page.showJob();
    QCOMPARE(sizes->currentText(), u"1920 x 1080"_s);
    QCOMPARE(f.page.frameWidth(), 1920);
  }

  // The framing list starts at fit, as a new job does; a choice reaches the job and an opened
  // job shows its own.
  void framing() {
    Fixture f;
    QComboBox* framings = f.page.ComboBox6();
    QStringList shown;
    for (int i = 0; i < framings->count(); ++i) shown << framings->itemText(i);
    QCOMPARE(shown, (QStringList{u"Вписать целиком"_s, u"Заполнить кадр"_s, u"Растянуть"_s, u"По центру"_s}));
    QCOMPARE(framings->currentIndex(), 0);
    QVERIFY(f.job.job.framing == Framing::Fit);
    const struct {
      int position;
      Framing framing;
    } picks[] = {{1, Framing::Fill}, {2, Framing::Stretch}, {3, Framing::Center}, {0, Framing::Fit}};
    // Positions 0 to 3 give Fit, Fill, Stretch and Center; the last pick returns to Fit.
    for (const auto& pick : picks) {
      f.choose(framings, pick.position);
      QVERIFY(f.job.job.framing == pick.framing);
    }
    f.job.job.framing = Framing::Stretch;  // a project from before framing was a choice
    f.page.showJob();
    QCOMPARE(framings->currentText(), u"Растянуть"_s);
  }

  // No transition at first: its time and the frame rate wait for one. Choices reach the job;
  // an opened job shows its own.
  void transitions() {
    Fixture f;
    QComboBox* kinds = f.page.ComboBox7();
    QStringList shown;
    for (int i = 0; i < kinds->count(); ++i) shown << kinds->itemText(i);
    QCOMPARE(shown, (QStringList{u"Нет"_s, u"Наплыв"_s, u"Через чёрное"_s, u"Сдвиг"_s}));
    // Starts at no transition, 25 frames per second and 1000 ms, with the time and rate off until
    // a transition is chosen.
    QCOMPARE(kinds->currentIndex(), 0);
    QCOMPARE(f.page.ComboBox8()->currentText(), u"25"_s);
    QCOMPARE(f.page.SpinEdit4()->value(), 1000);
    QVERIFY(!f.page.SpinEdit4()->isEnabled() && !f.page.ComboBox8()->isEnabled());
    f.choose(kinds, 3);
    QVERIFY(f.job.job.transition == Transition::Slide);
    QVERIFY(f.page.SpinEdit4()->isEnabled() && f.page.ComboBox8()->isEnabled());
    // Frame-rate entry 4 is 60.
    f.choose(f.page.ComboBox8(), 4);
    QCOMPARE(f.job.job.framesPerSecond, 60);
    f.page.SpinEdit4()->setValue(600);
    QCOMPARE(f.job.job.transitionMs, 600);
    // Switching between transitions keeps both boxes on.
    f.choose(kinds, 1);
    QVERIFY(f.job.job.transition == Transition::Crossfade);

    f.job.job.transition = Transition::Black;
    f.job.job.transitionMs = 250;
    f.job.job.framesPerSecond = 24;
    f.page.showJob();
    QCOMPARE(kinds->currentText(), u"Через чёрное"_s);
    QCOMPARE(f.page.SpinEdit4()->value(), 250);
    QCOMPARE(f.page.ComboBox8()->currentText(), u"24"_s);
    // Back at no transition, showJob turns the frame rate off again.
    f.job.job.transition = Transition::None;
    f.page.showJob();
    QVERIFY(!f.page.ComboBox8()->isEnabled());
  }

  // Motion starts off; switched on it reaches the job and wakes the frame rate (not the
  // transition time); an opened job shows its own.
  void motion() {
    Fixture f;
    QVERIFY(!f.page.CheckBox1()->isChecked());
    QVERIFY(!f.page.ComboBox8()->isEnabled());
    // Motion alone turns the frame rate on; the transition time stays off because no transition is
    // chosen.
    f.page.CheckBox1()->click();
    QVERIFY(f.job.job.motion);
    QVERIFY(f.page.ComboBox8()->isEnabled());
    QVERIFY(!f.page.SpinEdit4()->isEnabled());
    f.job.job.motion = false;
    f.page.showJob();
    QVERIFY(!f.page.CheckBox1()->isChecked());
    QVERIFY(!f.page.ComboBox8()->isEnabled());
  }

  // The fades start at none, reach the job as typed, and an opened job shows its own.
  void fades() {
    Fixture f;
    QCOMPARE(f.page.SpinEdit5()->value(), 0);
    QCOMPARE(f.page.SpinEdit6()->value(), 0);
    // Fade-in and fade-out reach the job exactly as set.
    f.page.SpinEdit5()->setValue(1500);
    f.page.SpinEdit6()->setValue(4000);
    QCOMPARE(f.job.job.fadeInMs, 1500);
    QCOMPARE(f.job.job.fadeOutMs, 4000);
    f.job.job.fadeInMs = 200;
    f.job.job.fadeOutMs = 0;
    // showJob shows the job's 200 and 0 in the two boxes.
    f.page.showJob();
    QCOMPARE(f.page.SpinEdit5()->value(), 200);
    QCOMPARE(f.page.SpinEdit6()->value(), 0);
  }
};

QTEST_MAIN(SettingsPageTest)
#include "tst_settings_page.moc"
