// The frame-time box as assistive tools read it: the value it shows, typed or set.
#include <QtTest>

#include <QAccessible>
#include <QAccessibleValueInterface>

#include "job/pages/frame_time_box.h"

using namespace moravel;
using namespace Qt::StringLiterals;

// Each row checks that Qt's accessibility layer reports the same number and text the box shows,
// whether the number came from setValue or from keys typed into it.
class FrameTimeBoxTest : public QObject {
  Q_OBJECT
 private slots:
  void assistiveToolsReadTheShownValue_data() {
    QTest::addColumn<QString>("typed");  // empty: set to 1000
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("set") << QString() << 1000 << u"1000"_s;
    QTest::newRow("typed") << u"250"_s << 250 << u"250"_s;
    // "1.5" is text the box holds that is not a whole number, so the row expects the accessible
    // numeric value to read 0 while the Value text still gives the characters as typed.
    QTest::newRow("typed, not yet a number") << u"1.5"_s << 0 << u"1.5"_s;
  }
  void assistiveToolsReadTheShownValue() {
    QFETCH(QString, typed);
    QFETCH(int, value);
    QFETCH(QString, text);
    QWidget window;
    FrameTimeBox box(&window);
    window.show();
    // The box is shown and exposed before it is given focus and keystrokes, so the typed rows run
    // against a real window.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    if (typed.isEmpty()) {
      box.setValue(1000);
    } else {
      box.setFocus();
      QTest::keyClicks(&box, typed);
    }
    // A null interface, or one without a value interface, fails the row here, before the two
    // comparisons.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&box);
    QVERIFY(accessible != nullptr);
    QVERIFY(accessible->valueInterface() != nullptr);
    QCOMPARE(accessible->valueInterface()->currentValue().toInt(), value);
    QCOMPARE(accessible->text(QAccessible::Value), text);
  }
};

QTEST_MAIN(FrameTimeBoxTest)
#include "tst_frame_time_box.moc"
