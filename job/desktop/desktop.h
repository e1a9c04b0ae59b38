// The window system's services that handlers call: message boxes, file dialogs, modal windows,
// opening a file, folder or address with its default application, and fading a window out.
// Handlers reach them only through this interface, so tests can script every answer and
// nothing ever blocks on a modal window or starts another program.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

class QDialog;
class QWidget;

namespace moravel {

// The kinds of the program's own message boxes: the icon and buttons go together.
enum class MessageKind {
  Warning,      // warning icon, OK: refusals and missing things
  Information,  // information icon, OK: completions
  Question,     // question icon, Yes and No: Yes carries out the action
  Error,        // error icon, OK: the standard error box
  SaveChanges,  // question icon, Save, Don't save and Cancel: before a changed job is dropped
};

// Save, Discard and Cancel answer a SaveChanges box only.
enum class MessageAnswer { Ok, Yes, No, Save, Discard, Cancel };

struct FileDialogRequest {
  enum class Mode { OpenOne, OpenMany, Save, Folder };  // Folder: one existing folder
  Mode mode = Mode::OpenOne;
  QString caption;
  QStringList filters;        // Qt form, "Avi-Files (*.avi)"
  QString defaultSuffix;      // without the dot; empty for none
  QString fileName;           // preselected name
  bool overwritePrompt = false;
  bool mustExist = true;      // open dialogs: only existing files can be chosen
  bool picturePreview = false;
  // The kind of file ("pictures", "soundtrack", "video", "project"): the dialog opens in the
  // folder a file of this kind was last chosen from. Empty: the dialog's own default.
  QString folderKind;
};

class Desktop {
 public:
  virtual ~Desktop() = default;

  // A modal message box; owner may be null (then the box belongs to no window).
  virtual MessageAnswer message(QWidget* owner, const QString& caption, const QString& text,
                                MessageKind kind) = 0;
  // The chosen files, in the order the dialog reports them; empty when cancelled.
  virtual QStringList chooseFiles(QWidget* owner, const FileDialogRequest& request) = 0;
  // Shows a dialog modally; returns when it is closed, with its result code.
  virtual int runModal(QDialog& dialog) = 0;
  // Opens a local file or folder with its default application. The path travels as a
  // file URL, never through a shell. Returns false when the desktop has no program for it
  // (or could not start one).
  virtual bool openPath(const QString& path) = 0;
  // Opens an address (web page, "mailto:") with its default application.
  virtual void openUrl(const QUrl& url) = 0;
  // Fades a window out over durationMs and hides it; returns when the fade has ended.
  virtual void fadeOutAndHide(QWidget& window, int durationMs) = 0;
};

}  // namespace moravel
