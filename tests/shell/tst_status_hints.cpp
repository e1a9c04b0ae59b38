// Status-bar hints: what moving the pointer over each control does to the panel.
#include <QtTest>

#include <QAbstractButton>
#include <QLabel>
#include <QTemporaryDir>
#include <QWindow>

#include "job/pages/job_page.h"
#include "shell/main_form.h"
#include "shell/status_hints.h"
#include "tests/support/fake_desktop.h"

using namespace moravel;
using namespace Qt::StringLiterals;
using Page = TMainForm::Page;

// Without this declaration Page could not be a QTest column type or read back with QFETCH.
Q_DECLARE_METATYPE(moravel::TMainForm::Page)

namespace {

// Set on the panel before each move, so a control that leaves the panel alone can be told apart
// from one that writes to it.
const QString kBefore = u"Загружаю проект..."_s;
// A marker that appears only in the table: a row with it expects kBefore to stay on the panel.
const QString kUnchanged = u"<unchanged>"_s;

// Members are built in declaration order, so folder and desktop already exist when the window is
// built from them.
struct Fixture {
  QTemporaryDir folder;
  testing::FakeDesktop desktop;
  TMainForm window{desktop, folder.path() + u"/moravel"_s};

  Fixture() {
    // Gives the window an end action that does nothing.
    window.setEndProgram([] {});
    window.show();
    // Mouse moves are only delivered reliably to an exposed window, but a failure here only warns
    // and the test goes on.
    if (!QTest::qWaitForWindowExposed(&window)) qWarning("main window not exposed");
  }
  // Moves the pointer, as the window system does, to a point of a control.
  void moveOver(QWidget* control, QPoint at = {}) {
    // A null point means the centre of the control, so QPoint(0, 0) cannot be asked for
    // explicitly.
    const QPoint local = at.isNull() ? control->rect().center() : at;
    // QTest::mouseMove on a QWindow takes window coordinates, hence the mapping from the control
    // to the window.
    QTest::mouseMove(window.windowHandle(), control->mapTo(&window, local));
  }
};

}  // namespace

class StatusHintsTest : public QObject {
  Q_OBJECT

 private slots:
  // A row expects one of three outcomes: a hint text, an empty string meaning the panel is
  // cleared, or kUnchanged.
  void hints_data() {
    QTest::addColumn<Page>("page");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("shown");  // kUnchanged: the panel keeps its text
    const Page welcome = Page::Welcome;
    QTest::newRow("Button1") << Page::Pictures << u"Button1"_s << u"Добавить картинки..."_s;
    QTest::newRow("Button10") << Page::Pictures << u"Button10"_s << u"Удалить выбранные картинки..."_s;
    QTest::newRow("Button4") << Page::Pictures << u"Button4"_s << u"Очистить список..."_s;
    QTest::newRow("Button2") << Page::Audio << u"Button2"_s << u"Выбрать звуковой файл..."_s;
    QTest::newRow("Button3") << Page::Settings << u"Button3"_s << u"Опции сжатия видео..."_s;
    QTest::newRow("ComboBox4") << Page::Settings << u"ComboBox4"_s << u"Формат видео-файла: AVI, MP4, WebM или MKV..."_s;
    QTest::newRow("ComboBox5") << Page::Settings << u"ComboBox5"_s << u"Выбрать размер кадра из списка..."_s;
    QTest::newRow("ComboBox6") << Page::Settings << u"ComboBox6"_s
                               << u"Как картинка ложится в кадр: целиком, заполняя кадр, растянутой или по центру..."_s;
    QTest::newRow("ComboBox7") << Page::Settings << u"ComboBox7"_s
                               << u"Переход между картинками: наплыв, через чёрное или сдвиг..."_s;
    QTest::newRow("SpinEdit4") << Page::Settings << u"SpinEdit4"_s << u"Время перехода в миллисекундах..."_s;
    QTest::newRow("ComboBox8") << Page::Settings << u"ComboBox8"_s
                               << u"Кадров в секунду видео с переходами или движением..."_s;
    QTest::newRow("CheckBox1") << Page::Settings << u"CheckBox1"_s
                               << u"Медленное приближение и сдвиг по каждой картинке..."_s;
    QTest::newRow("SpinEdit5") << Page::Settings << u"SpinEdit5"_s << u"Нарастание звука в начале, в миллисекундах..."_s;
    QTest::newRow("SpinEdit6") << Page::Settings << u"SpinEdit6"_s
                               << u"Затухание звука к последнему кадру, в миллисекундах..."_s;
    QTest::newRow("Button5") << Page::Recording << u"Button5"_s << u"Сохранить как..."_s;
    QTest::newRow("Button6") << Page::Recording << u"Button6"_s << u"Начать запись в файл..."_s;
    QTest::newRow("SpeedButton2") << welcome << u"SpeedButton2"_s << u"Выбор аудио..."_s;
    QTest::newRow("SpeedButton3") << welcome << u"SpeedButton3"_s << u"Настройки видео..."_s;
    QTest::newRow("SpeedButton4") << welcome << u"SpeedButton4"_s << u"Запись в файл..."_s;
    QTest::newRow("SpeedButton5") << welcome << u"SpeedButton5"_s << u"Просмотр созданного видео..."_s;
    // These controls clear the panel.
    for (const char* name : {"TreeView1", "GroupBox1", "Image3", "Label14", "Label16", "GroupBox2"}) {
      QTest::newRow(name) << welcome << QString::fromLatin1(name) << QString();
    }
    for (const char* name : {"GroupBox3", "ListBox1"}) QTest::newRow(name) << Page::Pictures << QString::fromLatin1(name) << QString();
    for (const char* name : {"GroupBox4", "Label1", "Label21", "pathedit", "Button8"}) {
      QTest::newRow(name) << Page::Audio << QString::fromLatin1(name) << QString();
    }
    for (const char* name : {"GroupBox5", "Label4", "Label12", "Label17", "Label18"}) QTest::newRow(name) << Page::Settings << QString::fromLatin1(name) << QString();
    for (const char* name : {"GroupBox6", "GroupBox7", "ProgressBar1"}) {
      QTest::newRow(name) << Page::Recording << QString::fromLatin1(name) << QString();
    }
    // These controls leave whatever text the panel already had.
    QTest::newRow("SpeedButton1") << welcome << u"SpeedButton1"_s << kUnchanged;
    QTest::newRow("StatusBar1") << welcome << u"StatusBar1"_s << kUnchanged;
    for (const char* name : {"SpeedButton8", "SpeedButton9"}) QTest::newRow(name) << Page::Pictures << QString::fromLatin1(name) << kUnchanged;
    QTest::newRow("MediaPlayer1") << Page::Audio << u"MediaPlayer1"_s << kUnchanged;
    for (const char* name : {"SpinEdit1", "SpinEdit3", "ComboBox1", "ComboBox3"}) {
      QTest::newRow(name) << Page::Settings << QString::fromLatin1(name) << kUnchanged;
    }
    for (const char* name : {"Label10", "Button11", "Button12"}) {
      QTest::newRow(name) << Page::Recording << QString::fromLatin1(name) << kUnchanged;
    }
  }
  void hints() {
    QFETCH(Page, page);
    QFETCH(QString, control);
    QFETCH(QString, shown);
    // A fresh Fixture for each row, so no panel text carries over from an earlier row.
    Fixture f;
    f.window.ShowPage(page);
    auto* widget = f.window.findChild<QWidget*>(control);
    // The pointer can only reach a control that exists and is visible on the page just shown, so
    // anything else fails the row by name.
    QVERIFY2(widget != nullptr && widget->isVisible(), qPrintable(control));
    f.window.statusPanel()->setText(kBefore);
    // A frame is met where none of its children lies: just inside its lower left corner.
    const bool frame = control.startsWith(u"GroupBox"_s);
    // For example, a group box 200 pixels high is met at (4, 196).
    f.moveOver(widget, frame ? QPoint(4, widget->height() - 4) : QPoint());
    QCOMPARE(f.window.statusPanel()->text(), shown == kUnchanged ? kBefore : shown);
  }

  void bareWindowAndPassingOver() {
    Fixture f;
    f.window.ShowPage(Page::Pictures);
    auto* add = f.window.findChild<QWidget*>(u"Button1"_s);
    f.moveOver(add);
    QCOMPARE(f.window.statusPanel()->text(), u"Добавить картинки..."_s);
    // Moving on into the list clears it; the move button then leaves it empty.
    f.moveOver(f.window.findChild<QWidget*>(u"ListBox1"_s));
    QCOMPARE(f.window.statusPanel()->text(), QString());
    f.moveOver(add);
    // Passing over Button1 again sets its hint, and SpeedButton8 leaves that hint as it stands,
    // which the next line checks.
    f.moveOver(f.window.findChild<QWidget*>(u"SpeedButton8"_s));
    QCOMPARE(f.window.statusPanel()->text(), u"Добавить картинки..."_s);
    // The strip between the tree and the pages is the bare window.
    QTest::mouseMove(f.window.windowHandle(), f.window.centralWidget()->mapTo(&f.window, QPoint(252, 120)));
    QCOMPARE(f.window.statusPanel()->text(), QString());
  }

  // Every control the table names is one the window has, and every push button of the window
  // is in the table: a new button cannot go without a decision on its hint.
  void everyNamedControlExists() {
    Fixture f;
    const QStringList names = StatusHints::controlNames();
    // findChild only searches children, not the window itself, so the name MainForm is accepted
    // without a match.
    for (const QString& name : names) QVERIFY2(f.window.findChild<QWidget*>(name) != nullptr || name == u"MainForm"_s, qPrintable(name));
    for (const QAbstractButton* button : f.window.findChildren<QAbstractButton*>()) {
      // Unnamed buttons, Qt's internal ones whose names start with qt_, and buttons that belong to
      // another top-level window are not required to be in the table.
      if (button->objectName().isEmpty() || button->objectName().startsWith(u"qt_"_s) || button->window() != &f.window) continue;
      // The cast fails when there is no widget parent, so parentWidget() is only used when it is
      // not null; the buttons inside MediaPlayer1 are exempt.
      if (qobject_cast<const QWidget*>(button->parent()) && button->parentWidget()->objectName() == u"MediaPlayer1"_s) continue;
      QVERIFY2(names.contains(button->objectName()), qPrintable(button->objectName()));
    }
  }
};

QTEST_MAIN(StatusHintsTest)
#include "tst_status_hints.moc"
