// A scripted stand-in for the window system's services: it records every request and
// answers from a script, so no test blocks on a modal window or starts another program.
#pragma once

#include <QDialog>
#include <QList>
#include <QWidget>
#include <functional>
#include <utility>

#include "job/desktop/desktop.h"

namespace moravel::testing {

class FakeDesktop final : public Desktop {
 public:
  struct Message {
    QWidget* owner;
    QString caption;
    QString text;
    MessageKind kind;
  };

  QList<Message> messages;
  QList<MessageAnswer> answers;            // taken in order; Ok, Yes or Discard when empty
  QList<FileDialogRequest> fileRequests;
  QList<QStringList> chosenFiles;          // taken in order; cancelled when empty
  QList<QString> openedPaths;
  bool openSucceeds = true;                // false: the desktop has no program for any path
  QList<QUrl> openedUrls;
  QList<QDialog*> modalRuns;
  QList<int> fades;                        // durations of fade-outs
  // What "the user" does while a modal dialog is open; closes it at once when empty.
  std::function<void(QDialog&)> whileModal;
  // Called while a message box is "open", before it is answered.
  std::function<void(const Message&)> onMessage;

  // The texts of the boxes of one kind, in the order shown.
  QList<QString> texts(MessageKind kind) const {
    QList<QString> found;
    for (const Message& m : messages) {
      if (m.kind == kind) found.append(m.text);
    }
    return found;
  }

  MessageAnswer message(QWidget* owner, const QString& caption, const QString& text,
                        MessageKind kind) override {
    messages.append({owner, caption, text, kind});
    if (onMessage) onMessage(messages.back());
    if (!answers.isEmpty()) return answers.takeFirst();
    if (kind == MessageKind::SaveChanges) return MessageAnswer::Discard;
    return kind == MessageKind::Question ? MessageAnswer::Yes : MessageAnswer::Ok;
  }

  QStringList chooseFiles(QWidget*, const FileDialogRequest& request) override {
    fileRequests.append(request);
    return chosenFiles.isEmpty() ? QStringList() : chosenFiles.takeFirst();
  }

  int runModal(QDialog& dialog) override {
    modalRuns.append(&dialog);
    dialog.show();
    if (whileModal) whileModal(dialog);
    if (dialog.isVisible()) dialog.close();
    return dialog.result();
  }

  bool openPath(const QString& path) override {
    openedPaths.append(path);
    return openSucceeds;
  }
  void openUrl(const QUrl& url) override { openedUrls.append(url); }

  void fadeOutAndHide(QWidget& window, int durationMs) override {
    fades.append(durationMs);
    window.hide();
  }
};

}  // namespace moravel::testing
