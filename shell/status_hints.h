// Hints in the status bar's panel: moving the pointer over one of the job's push buttons (or
// a wizard button) shows what it does; moving over the bare window, the tree, a page's frame,
// a label or the picture list clears the panel; every other control leaves it as it is. The
// control directly under the pointer decides; its inner parts count as the control itself.
#pragma once

#include <QHash>
#include <QObject>
#include <QString>

class QLabel;
class QWidget;

namespace moravel {

class StatusHints final : public QObject {
  Q_OBJECT
 public:
  // Binds the controls of window, found by their names; panel is the status bar's panel.
  StatusHints(QWidget& window, QLabel& panel);
  ~StatusHints() override;

  // --- handlers that show a hint ---
  void Button1MouseMove();
  void Button10MouseMove();
  void Button4MouseMove();
  void Button2MouseMove();
  void Button3MouseMove();
  void Button5MouseMove();
  void Button6MouseMove();
  void SpeedButton2MouseMove();
  void SpeedButton3MouseMove();
  void SpeedButton4MouseMove();
  void SpeedButton5MouseMove();
  // --- handlers that clear the panel ---
  void FormMouseMove();
  void TreeView1MouseMove();
  void GroupBox1MouseMove();
  void Image2MouseMove();
  void Image3MouseMove();
  void GroupBox2MouseMove();
  void GroupBox3MouseMove();
  void ListBox1MouseMove();
  void GroupBox4MouseMove();
  void Label21MouseMove();
  void Button8MouseMove();
  void GroupBox5MouseMove();
  void Label8MouseMove();
  void GroupBox6MouseMove();
  void GroupBox7MouseMove();
  void ProgressBar1MouseMove();

  // The names of the controls that leave the panel as it is.
  static QStringList quietNames();
  // How many controls were found and bound (to a handler or to none).
  int boundControls() const { return static_cast<int>(controls_.size()); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  using Handler = void (StatusHints::*)();
  void show(const QString& text);
  void bind(const char* name, Handler handler);

  QWidget& window_;
  QLabel& panel_;
  // A control mapped to its handler, or to null for a control that leaves the panel alone.
  QHash<const QWidget*, Handler> controls_;
};

}  // namespace moravel
