// A wizard page of the main window: a captioned group box on the window's right side. The
// four job pages share one spot, lie above the welcome page and start hidden.
#pragma once

#include <QGroupBox>
#include <QRect>
#include <functional>

namespace moravel {

class Anchors;
class Desktop;

class JobPage : public QGroupBox {
  Q_OBJECT
 public:
  // Place of every job page within the main window's client area.
  static constexpr QRect kPlace{256, 0, 505, 249};

  JobPage(const QString& objectName, const QString& caption, Desktop& desktop, QWidget* parent);

  Desktop& desktop() const { return desktop_; }

  // Locks or unlocks the commands that change the job (while a recording runs). Navigation
  // and everything that only shows stays usable.
  virtual void setCommandsLocked(bool locked) { (void)locked; }

 protected:
  // Runs one handler: a failure that escapes it is shown in the standard error box, owned by
  // the main window.
  void handle(const std::function<void()>& body);
  // How a control follows the page when the window makes it larger than kPlace (see Anchors).
  void anchor(QWidget* control, Qt::Edges edges);

 private:
  Desktop& desktop_;
  Anchors* anchors_;
};

}  // namespace moravel
