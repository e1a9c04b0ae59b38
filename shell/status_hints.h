// Hints in the status bar's panel: moving the pointer over one of the job's push buttons (or
// a wizard button) shows what it does; moving over the bare window, the tree, a page's frame,
// a label or the picture list clears the panel; every other control leaves it as it is. The
// control directly under the pointer decides; its inner parts count as the control itself.
// What each control does is one row of a table.
#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

class QLabel;
class QWidget;

namespace moravel {

class StatusHints final : public QObject {
  Q_OBJECT
 public:
  // Binds the controls of window, found by their names; panel is the status bar's panel.
  StatusHints(QWidget& window, QLabel& panel);
  ~StatusHints() override;

  // The hint for the control of this name, as the panel shows it: its text, an empty text for
  // a control that clears the panel, nothing for a control that leaves the panel alone.
  static std::optional<QString> hintFor(const QString& controlName);
  // Every control the table names.
  static QStringList controlNames();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void bind(const QString& name);

  QWidget& window_;
  QLabel& panel_;
  // A control mapped to its name in the table.
  QHash<const QWidget*, QString> controls_;
};

}  // namespace moravel
