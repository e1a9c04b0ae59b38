/*
 * Implements the frame-time spin box on top of QAbstractSpinBox's line edit: the text is the
 * state, value() parses it on every call, and setValue and stepping write text back. Every text
 * change, typed or set, emits textChanged and an accessibility value event. Key filtering happens
 * in keyPressEvent, since validate accepts any text.
 */
#include "job/pages/frame_time_box.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <algorithm>
#include <limits>

#include "job/system/whole_number.h"

namespace moravel {

FrameTimeBox::FrameTimeBox(QWidget* parent) : QAbstractSpinBox(parent) {
  setAccelerated(false);
  setKeyboardTracking(true);
  connect(lineEdit(), &QLineEdit::textChanged, this, &FrameTimeBox::textChanged);
  connect(lineEdit(), &QLineEdit::textChanged, this, [this] {
    QAccessibleValueChangeEvent event(this, value());
    QAccessible::updateAccessibility(&event);
  });
}

std::int32_t FrameTimeBox::value() const { return parseWholeNumber(text().toStdString()).value_or(0); }

void FrameTimeBox::setValue(std::int32_t value) { setText(QString::number(value)); }

void FrameTimeBox::setText(const QString& text) {
  lineEdit()->setText(text);
  update();
}

void FrameTimeBox::stepBy(int steps) {
  // No bounds, but the value stays a 32-bit number.
  const std::int64_t next = std::int64_t{value()} + steps;
  const std::int64_t low = std::numeric_limits<std::int32_t>::min();
  const std::int64_t high = std::numeric_limits<std::int32_t>::max();
  setValue(static_cast<std::int32_t>(std::clamp(next, low, high)));
  lineEdit()->selectAll();
}

QAbstractSpinBox::StepEnabled FrameTimeBox::stepEnabled() const { return StepUpEnabled | StepDownEnabled; }

QValidator::State FrameTimeBox::validate(QString&, int&) const { return QValidator::Acceptable; }

void FrameTimeBox::keyPressEvent(QKeyEvent* event) {
  const QString typed = event->text();
  const bool printable = !typed.isEmpty() && typed.front().isPrint();
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // With Ctrl held, printable keys pass through, so shortcuts such as copy and paste still reach
  // the line edit.
  const bool editingShortcut = (event->modifiers() & Qt::ControlModifier) != 0;
  if ((printable && !editingShortcut) || enter) {
    const QChar c = typed.isEmpty() ? QChar() : typed.front();
    const QString separator = QLocale().decimalPoint();
    // Enter is never accepted, so it beeps instead of reaching the spin box.
    const bool accepted = !enter && ((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || QString(c) == separator);
    if (!accepted) {
      QApplication::beep();
      event->accept();
      return;
    }
  }
  QAbstractSpinBox::keyPressEvent(event);
}

}  // namespace moravel
