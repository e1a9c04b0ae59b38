// Qt's own texts (standard buttons, the file dialog) speak the window's language: Russian
// through Qt's own translations, English as Qt writes them.
#include <QtTest>

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>

#include "shell/language.h"

using namespace moravel;
using namespace Qt::StringLiterals;

namespace {

// Any character of the Cyrillic block U+0400..U+04FF counts, so a Russian label is recognised
// without spelling out each button's exact text.
bool hasCyrillic(const QString& text) {
  for (const QChar c : text) {
    if (c.unicode() >= 0x0400 && c.unicode() <= 0x04FF) return true;
  }
  return false;
}

QString buttonText(QDialogButtonBox::StandardButton which) {
  // A new box is built on every call, so the text follows the language in force at that moment;
  // '&' mnemonic marks are removed before comparing.
  QDialogButtonBox box(which);
  return box.button(which)->text().remove(u'&');
}

QString fileDialogLabel(const char* name) {
  QFileDialog dialog;
  // The widget-based dialog is forced, so its labels exist as child QLabel objects that can be
  // found by object name; when none is found the result is empty.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  const auto* label = dialog.findChild<QLabel*>(QString::fromLatin1(name));
  return label == nullptr ? QString() : label->text().remove(u'&');
}

}  // namespace

class TestQtOwnTexts : public QObject {
  Q_OBJECT

 private slots:
  void standardButtonsAndTheFileDialogSpeakTheWindowsLanguage() {
    const QList<QDialogButtonBox::StandardButton> buttons = {QDialogButtonBox::Yes, QDialogButtonBox::No,
                                                             QDialogButtonBox::Cancel, QDialogButtonBox::Save,
                                                             QDialogButtonBox::Discard, QDialogButtonBox::Open};
    speak(Language::Russian);
    for (const auto which : buttons) QVERIFY2(hasCyrillic(buttonText(which)), qPrintable(buttonText(which)));
    QCOMPARE(buttonText(QDialogButtonBox::Yes), u"Да"_s);
    QCOMPARE(buttonText(QDialogButtonBox::No), u"Нет"_s);
    QCOMPARE(fileDialogLabel("lookInLabel"), u"Перейти к:"_s);
    QVERIFY(hasCyrillic(fileDialogLabel("fileNameLabel")));

    // Switching to English must remove the Russian translations, so no Cyrillic may be left on any
    // of the buttons.
    speak(Language::English);
    for (const auto which : buttons) QVERIFY2(!hasCyrillic(buttonText(which)), qPrintable(buttonText(which)));
    QCOMPARE(buttonText(QDialogButtonBox::Yes), u"Yes"_s);
    QCOMPARE(fileDialogLabel("lookInLabel"), u"Look in:"_s);
    QCOMPARE(fileDialogLabel("fileNameLabel"), u"File name:"_s);

    // Switching back to Russian after English shows that the translations can be put in place
    // again.
    speak(Language::Russian);
    QCOMPARE(buttonText(QDialogButtonBox::Cancel), u"Отмена"_s);
  }
};

QTEST_MAIN(TestQtOwnTexts)
#include "tst_qt_own_texts.moc"
