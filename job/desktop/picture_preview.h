// The preview pane of the picture-open dialog: the file under the cursor loaded and drawn by
// the engine, exactly as a recording will see it (metafiles, EXIF rotation), shrunk to fit
// with its aspect ratio kept (transparent parts on white, as a stretched recording draws them),
// on a neutral background, and captioned with its natural size.
// A file the engine refuses shows the reason instead; a folder or nothing leaves it empty.
#pragma once

#include <QFrame>
#include <QImage>
#include <QSize>
#include <QString>

class QLabel;
class QTimer;

namespace moravel {

class PicturePreview final : public QFrame {
  Q_OBJECT
 public:
  // How long a file must stay under the cursor before it is loaded: skimming through a
  // folder with the arrow keys then never waits for the pictures passed over.
  static constexpr int kSettleMs = 120;
  // The area the picture is drawn into, in device-independent pixels.
  static constexpr QSize kPictureArea{192, 192};

  explicit PicturePreview(QWidget* parent = nullptr);

  // Shows path once it has stayed the current file for kSettleMs. An empty path or a folder
  // empties the pane at once.
  void showFile(const QString& path);
  // Loads and shows path right away.
  void showFileNow(const QString& path);

  // --- what is shown, for tests ---
  QString file() const { return file_; }  // the file shown; empty when empty
  bool showsPicture() const { return !image_.isNull(); }
  QImage image() const { return image_; }           // the drawn area; null unless a picture
  QString sizeText() const { return sizeText_; }    // natural size, "4000 x 3000"
  QString errorText() const { return errorText_; }  // why the file cannot be shown
  bool isSettling() const;                          // a file waits for its load

 private:
  void loadPending() noexcept;
  void showEmpty();
  void showPicture(const QString& path, const QImage& image, const QSize& naturalSize);
  void showError(const QString& path, const QString& message);

  QLabel* picture_;
  QLabel* caption_;
  QTimer* settle_;
  QString pending_;
  QString file_;
  QImage image_;
  QString sizeText_;
  QString errorText_;
};

}  // namespace moravel
