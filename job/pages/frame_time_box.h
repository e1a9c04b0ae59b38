// A spin box for the frame time: free text that accepts digits, the signs and the decimal
// separator (other printable characters and Enter are refused with a beep), no bounds, and a
// value that is the text read as a whole number as project files read one (0 when it is
// not one). A box whose text is
// "1.5" or "-" still shows what was typed, so the user can finish typing.
#pragma once

#include <QAbstractSpinBox>
#include <cstdint>

namespace moravel {

class FrameTimeBox final : public QAbstractSpinBox {
  Q_OBJECT
  // Read by assistive tools (the spin box's value interface) as the number the box shows.
  Q_PROPERTY(int value READ value WRITE setValue NOTIFY textChanged)

 public:
  explicit FrameTimeBox(QWidget* parent);

  std::int32_t value() const;
  void setValue(std::int32_t value);
  // The text exactly as given (a project stores it so).
  void setText(const QString& text);

  void stepBy(int steps) override;

 signals:
  // The text changed, typed or set.
  void textChanged();

 protected:
  StepEnabled stepEnabled() const override;
  void keyPressEvent(QKeyEvent* event) override;
  QValidator::State validate(QString& input, int& pos) const override;
};


}  // namespace moravel
