// The About window: the cross-fade's byte arithmetic, the fade steps, and a fade position that
// carries over from one showing to the next.
#include <QtTest>

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>

#include <stdexcept>

#include "job/desktop/qt_desktop.h"
#include "shell/about_form.h"
#include "shell/cross_fade.h"
#include "shell/main_form.h"
#include "tests/support/fake_desktop.h"

using namespace moravel;
using namespace Qt::StringLiterals;

namespace {

// Builds a 24-bit picture of one colour, used both as an expected blend and as input of the wrong
// size.
QImage filled(QSize size, QRgb colour) {
  QImage image(size, QImage::Format_RGB888);
  image.fill(colour);
  return image;
}

// Reads the label's pixmap back as RGB888, so that it compares equal to crossFade results and to
// the stored pictures, which are in that format.
QImage shown(const TForm1& form) { return form.display()->pixmap().toImage().convertToFormat(QImage::Format_RGB888); }

}  // namespace

class AboutWindowTest : public QObject {
  Q_OBJECT
 private slots:
  // Position 0 yields b and 100 yields a; the other rows fit truncating a·p/100 + b·(100−p)/100,
  // e.g. position 99 with 255 over 0 gives 252.45, so 252.
  void blendByte_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("byte");
    // 0.01 as a 32-bit float is a little below 0.01, so 255 * x stays under 2.55.
    QTest::newRow("position 1, 255 over 0") << 1 << 255 << 0 << 2;
    QTest::newRow("position 1, 0 over 255") << 1 << 0 << 255 << 252;
    QTest::newRow("half way takes the integer part of the mean") << 50 << 10 << 11 << 10;
    QTest::newRow("position 0 is the first picture") << 0 << 200 << 7 << 7;
    QTest::newRow("position 100 is the second picture") << 100 << 200 << 7 << 200;
    QTest::newRow("position 99") << 99 << 255 << 0 << 252;
  }
  void blendByte() {
    QFETCH(int, position);
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(int, byte);
    QCOMPARE(int(crossFadeByte(std::uint8_t(a), std::uint8_t(b), position)), byte);
  }

  // Runs all 101 positions against all 256 byte values, so any rounding that moves a byte off its
  // value when both pictures agree fails here.
  void equalBytesStayAtEveryPosition() {
    for (int position = 0; position <= 100; ++position) {
      for (int v = 0; v < 256; ++v) {
        if (crossFadeByte(std::uint8_t(v), std::uint8_t(v), position) != v) {
          QFAIL(qPrintable(u"byte %1 at position %2"_s.arg(v).arg(position)));
        }
      }
    }
  }

  void wholePictureBlend() {
    const QImage to = filled({233, 153}, qRgb(255, 10, 0));
    const QImage from = filled({233, 153}, qRgb(0, 11, 255));
    QCOMPARE(crossFade(to, from, 0), from);
    QCOMPARE(crossFade(to, from, 100), to);
    // Per channel at position 1: red 255 over 0 gives 2, green 10 over 11 gives 10.99 and so 10,
    // blue 0 over 255 gives 252.
    QCOMPARE(crossFade(to, from, 1), filled({233, 153}, qRgb(2, 10, 252)));
    // Pictures that differ in size, here by one column, are refused with std::invalid_argument.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, crossFade(to, filled({232, 153}, 0), 5));
  }

  void picturesAreStored24BitOfTheirSize() {
    testing::FakeDesktop desktop;
    TForm1 form(desktop, nullptr);
    for (const QImage* picture : {&form.image1(), &form.image2()}) {
      QCOMPARE(picture->size(), QSize(233, 153));
      QCOMPARE(picture->format(), QImage::Format_RGB888);
    }
    QVERIFY(form.image1() != form.image2());
    QCOMPARE(form.size(), QSize(236, 364));
    QCOMPARE(form.windowTitle(), u"О программе Moravel"_s);
    QVERIFY(form.display()->pixmap().isNull());  // empty until the first step
  }

  // The test calls Timer1Timer itself rather than waiting on the 50 ms timer, so each call is one
  // step.
  void fadeStepsWrapFromHundredToZero() {
    testing::FakeDesktop desktop;
    TForm1 form(desktop, nullptr);
    QCOMPARE(form.fadeTimer()->interval(), 50);
    QVERIFY(!form.fadeTimer()->isActive());
    form.button1()->click();
    QVERIFY(form.fadeTimer()->isActive());

    form.Timer1Timer();
    QCOMPARE(form.fadePosition()->value(), 1);
    QCOMPARE(shown(form), crossFade(form.image1(), form.image2(), 1));
    // Steps 2 to 99 are 98 more calls, leaving the position at 99.
    for (int i = 2; i < 100; ++i) form.Timer1Timer();
    QCOMPARE(form.fadePosition()->value(), 99);

    QSignalSpy drawn(form.fadePosition(), &QScrollBar::valueChanged);
    form.Timer1Timer();
    QCOMPARE(drawn.size(), 2);  // 100, and at once 0
    QCOMPARE(drawn[0][0].toInt(), 100);
    QCOMPARE(drawn[1][0].toInt(), 0);
    // After the wrap the position is 0, which shows the second picture unblended.
    QCOMPARE(shown(form), form.image2());
    QVERIFY(desktop.messages.isEmpty());
  }

  // The desktop's whileModal hook runs while the About window is modal; it stands in for the user
  // ticking and closing it.
  void fadePositionCarriesOverAndClosingStopsTheTimer() {
    QTemporaryDir folder;
    testing::FakeDesktop desktop;
    TMainForm window(desktop, folder.path() + u"/moravel"_s);
    TForm1& about = *window.aboutForm();
    int ticks = 5;
    bool viaButton = false;
    desktop.whileModal = [&](QDialog&) {
      for (int i = 0; i < ticks; ++i) about.Timer1Timer();
      if (viaButton) about.findChild<QPushButton*>(u"BitBtn2"_s)->click();
      else about.close();  // the close box
    };
    // The first showing takes five ticks and closes through the close box.
    window.N15Click();
    QCOMPARE(about.fadePosition()->value(), 5);
    QVERIFY(!about.fadeTimer()->isActive());
    QVERIFY(!about.isVisible());
    const QImage lastBlend = shown(about);

    ticks = 0;
    viaButton = true;
    desktop.whileModal = [&](QDialog&) {
      QCOMPARE(shown(about), lastBlend);  // the last blend stays until the next tick
      for (int i = 0; i < 3; ++i) about.Timer1Timer();
      about.findChild<QPushButton*>(u"BitBtn2"_s)->click();
    };
    window.N15Click();
    // Three more ticks start from the 5 left by the first showing, giving 8.
    QCOMPARE(about.fadePosition()->value(), 8);
    QVERIFY(!about.fadeTimer()->isActive());
    // Both ways of closing, the close box and BitBtn2, record one fade of 1000 each.
    QCOMPARE(desktop.fades, (QList<int>{1000, 1000}));
    QCOMPARE(desktop.modalRuns.size(), 2);
  }

  // Uses the real QtDesktop rather than the fake one, so the fade runs for real and must block for
  // its 40.
  void realFadeOutHidesAndRestoresOpacity() {
    QWidget window;
    window.resize(100, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QElapsedTimer clock;
    clock.start();
    QtDesktop().fadeOutAndHide(window, 40);
    QVERIFY(clock.elapsed() >= 40);  // returns only when the fade has ended
    QVERIFY(!window.isVisible());
    QCOMPARE(window.windowOpacity(), 1.0);  // the next showing starts opaque
  }
};

QTEST_MAIN(AboutWindowTest)
#include "tst_about_window.moc"
