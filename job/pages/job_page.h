// A wizard page of the main window: a captioned group box on the window's right side. The
// four job pages share one spot, lie above the welcome page and start hidden.
#pragma once

#include <QGroupBox>
#include <QRect>

namespace moravel {

class JobPage : public QGroupBox {
  Q_OBJECT
 public:
  // Place of every job page within the main window's client area.
  static constexpr QRect kPlace{256, 0, 505, 249};

  JobPage(const QString& objectName, const QString& caption, QWidget* parent);
};

}  // namespace moravel
