#include "job/desktop/qt_desktop.h"

#include "job/desktop/default_program.h"
#include "job/desktop/remembered_folders.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QGridLayout>
#include <QMessageBox>
#include <QPropertyAnimation>

#include "job/desktop/picture_preview.h"

namespace moravel {

namespace {

QMessageBox::Icon iconOf(MessageKind kind) {
  switch (kind) {
    case MessageKind::Warning: return QMessageBox::Warning;
    case MessageKind::Information: return QMessageBox::Information;
    case MessageKind::Question:
    case MessageKind::SaveChanges: return QMessageBox::Question;
    case MessageKind::Error: return QMessageBox::Critical;
  }
  return QMessageBox::NoIcon;
}

// The preview pane beside the file list: the picture under the cursor as the engine draws
// it. The filters carry their patterns twice (see the picture page), so only the
// descriptions are shown.
void addPicturePreview(QFileDialog& dialog) {
  auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
  if (grid == nullptr) return;
  dialog.setOption(QFileDialog::HideNameFilterDetails, true);
  auto* preview = new PicturePreview(&dialog);
  grid->addWidget(preview, 1, grid->columnCount(), 1, 1);
  // Room for the pane beside a file list of the usual width.
  dialog.resize(dialog.sizeHint());
  QObject::connect(&dialog, &QFileDialog::currentChanged, preview, &PicturePreview::showFile);
}

}  // namespace

MessageAnswer QtDesktop::message(QWidget* owner, const QString& caption, const QString& text,
                                 MessageKind kind) {
  if (kind == MessageKind::SaveChanges) {
    QMessageBox box(iconOf(kind), caption, text, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                    owner);
    // Qt calls it "Discard" on this platform; the question reads better with "Don't save".
    box.button(QMessageBox::Discard)->setText(QCoreApplication::translate("moravel::QtDesktop", "Не сохранять"));
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
      case QMessageBox::Save: return MessageAnswer::Save;
      case QMessageBox::Discard: return MessageAnswer::Discard;
      default: return MessageAnswer::Cancel;
    }
  }
  const bool question = kind == MessageKind::Question;
  QMessageBox box(iconOf(kind), caption, text,
                  question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, owner);
  if (question) box.setDefaultButton(QMessageBox::Yes);
  const int answer = box.exec();
  if (!question) return MessageAnswer::Ok;
  return answer == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
}

QStringList QtDesktop::chooseFiles(QWidget* owner, const FileDialogRequest& request) {
  QFileDialog dialog(owner, request.caption);
  // Qt's own dialog, so that the preview pane can be added and the look is the same everywhere.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setNameFilters(request.filters);
  if (!request.defaultSuffix.isEmpty()) dialog.setDefaultSuffix(request.defaultSuffix);
  if (!request.folderKind.isEmpty()) dialog.setDirectory(RememberedFolders::folderFor(request.folderKind));
  if (!request.fileName.isEmpty()) dialog.selectFile(request.fileName);
  using Mode = FileDialogRequest::Mode;
  if (request.mode == Mode::Folder) {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
  } else if (request.mode == Mode::Save) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.overwritePrompt);
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (request.mode == Mode::OpenMany) {
      dialog.setFileMode(QFileDialog::ExistingFiles);
    } else {
      dialog.setFileMode(request.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    }
  }
  if (request.picturePreview) addPicturePreview(dialog);
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList chosen = dialog.selectedFiles();
  if (!chosen.isEmpty()) RememberedFolders::remember(request.folderKind, chosen.front());
  return chosen;
}

int QtDesktop::runModal(QDialog& dialog) { return dialog.exec(); }

bool QtDesktop::openPath(const QString& path) {
  // Qt hands the file to xdg-open and reports only whether that started, not whether it
  // found a program, so the program is looked for first.
  if (!hasDefaultProgram(path)) return false;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void QtDesktop::openUrl(const QUrl& url) { QDesktopServices::openUrl(url); }

void QtDesktop::fadeOutAndHide(QWidget& window, int durationMs) {
  QPropertyAnimation fade(&window, "windowOpacity");
  fade.setDuration(durationMs);
  fade.setStartValue(window.windowOpacity());
  fade.setEndValue(0.0);
  QEventLoop loop;
  QObject::connect(&fade, &QPropertyAnimation::finished, &loop, &QEventLoop::quit);
  fade.start();
  // Like a blocking animation: the window keeps painting, but no input is served meanwhile.
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  window.hide();
  window.setWindowOpacity(1.0);
}

}  // namespace moravel
