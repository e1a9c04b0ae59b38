// The Desktop services realised with Qt's own dialogs and QDesktopServices.
#pragma once

#include "job/desktop/desktop.h"

namespace moravel {

class QtDesktop final : public Desktop {
 public:
  MessageAnswer message(QWidget* owner, const QString& caption, const QString& text,
                        MessageKind kind) override;
  QStringList chooseFiles(QWidget* owner, const FileDialogRequest& request) override;
  int runModal(QDialog& dialog) override;
  bool openPath(const QString& path) override;
  void openUrl(const QUrl& url) override;
  void fadeOutAndHide(QWidget& window, int durationMs) override;
};

}  // namespace moravel
