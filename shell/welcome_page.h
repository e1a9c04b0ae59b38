// The welcome page: a short greeting, the program's pictures and the five wizard buttons.
// It always stays visible under the job pages, so it shows whenever they are all hidden.
#pragma once

#include <QGroupBox>

class QToolButton;

namespace moravel {

class WelcomePage final : public QGroupBox {
  Q_OBJECT
 public:
  static constexpr int kWizardButtons = 5;

  explicit WelcomePage(QWidget* parent);

  // SpeedButton1 .. SpeedButton5, left to right.
  QToolButton* wizardButton(int index) const { return buttons_[index]; }
  // The big round picture: a button that starts the wizard's first step.
  QToolButton* startButton() const { return startButton_; }

 private:
  QToolButton* buttons_[kWizardButtons];
  QToolButton* startButton_;
};

}  // namespace moravel
