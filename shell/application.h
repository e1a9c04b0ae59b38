// The application object. Besides the usual, it makes sure no failure escapes into Qt's
// event loop: every handler has its own guard, and this is the net under all of them.
#pragma once

#include <QApplication>

namespace moravel {

class Desktop;

class MoravelApplication final : public QApplication {
 public:
  MoravelApplication(int& argc, char** argv);
  void setDesktop(Desktop* desktop) { desktop_ = desktop; }
  bool notify(QObject* receiver, QEvent* event) override;

 private:
  Desktop* desktop_ = nullptr;
};

}  // namespace moravel
