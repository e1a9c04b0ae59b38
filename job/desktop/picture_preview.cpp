#include "job/desktop/picture_preview.h"

#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>
#include <new>

#include "engine/picture/picture.h"
#include "engine/render/picture_frame.h"

namespace moravel {

namespace {

// Around the picture, where it does not fill the pane.
constexpr QRgb kBackground = 0xffc8c8c8;

// The message with a line-break chance after every path separator, so that a long path
// wraps inside the narrow pane instead of being cut off.
QString wrappable(const QString& message) {
  QString text = message;
  text.replace(u'/', QStringLiteral(u"/\u200B"));
  return text;
}

// The natural size shrunk to fit area with its aspect ratio kept; never enlarged, so a small
// icon stays sharp.
QSize fitted(const QSize& natural, const QSize& area) {
  if (natural.width() <= area.width() && natural.height() <= area.height()) return natural;
  return natural.scaled(area, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

}  // namespace

PicturePreview::PicturePreview(QWidget* parent)
    : QFrame(parent),
      picture_(new QLabel(this)),
      caption_(new QLabel(this)),
      settle_(new QTimer(this)) {
  setObjectName(QStringLiteral("PicturePreview"));
  setAccessibleName(tr("Просмотр картинки"));
  setFrameShape(QFrame::StyledPanel);
  picture_->setObjectName(QStringLiteral("PreviewPicture"));
  picture_->setAccessibleName(tr("Картинка"));
  picture_->setFixedSize(kPictureArea);
  picture_->setAlignment(Qt::AlignCenter);
  picture_->setWordWrap(true);
  caption_->setObjectName(QStringLiteral("PreviewSize"));
  caption_->setAccessibleName(tr("Размер картинки"));
  caption_->setAlignment(Qt::AlignCenter);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(picture_);
  layout->addWidget(caption_);
  layout->addStretch(1);
  settle_->setSingleShot(true);
  settle_->setInterval(kSettleMs);
  connect(settle_, &QTimer::timeout, this, &PicturePreview::loadPending);
}

bool PicturePreview::isSettling() const {
  return settle_->isActive();
}

void PicturePreview::showFile(const QString& path) {
  if (path.isEmpty() || QFileInfo(path).isDir()) {
    settle_->stop();
    pending_.clear();
    showEmpty();
    return;
  }
  pending_ = path;
  settle_->start();  // restarts: only a file that stays current gets loaded
}

void PicturePreview::showFileNow(const QString& path) {
  showFile(path);
  if (settle_->isActive()) {
    settle_->stop();
    loadPending();
  }
}

void PicturePreview::loadPending() noexcept {
  const QString path = pending_;
  pending_.clear();
  QString reason;
  try {
    const auto picture = Picture::load(path.toStdString());
    const qreal ratio = devicePixelRatioF();
    const QSize area = (QSizeF(kPictureArea) * ratio).toSize();
    QImage canvas(area, QImage::Format_RGB32);
    if (canvas.isNull()) throw std::bad_alloc();
    canvas.fill(kBackground);
    const QSize natural(picture->width(), picture->height());
    const QSize size = fitted(natural, area);
    const QPoint corner((area.width() - size.width()) / 2, (area.height() - size.height()) / 2);
    // Drawn as a stretched recording draws it into a frame of this size (transparent parts
    // on white), then set into the pane.
    const QImage frame = renderPicture(*picture, size.width(), size.height(), true);
    QPainter(&canvas).drawImage(corner, frame);
    canvas.setDevicePixelRatio(ratio);
    showPicture(path, canvas, natural);
    return;
  } catch (const std::exception& failure) {
    try {
      reason = QString::fromUtf8(failure.what());
    } catch (...) {
      // the fallback text below says enough
    }
  } catch (...) {
  }
  try {
    showError(path, reason.isEmpty() ? QStringLiteral("The picture cannot be shown") : reason);
  } catch (...) {
    // Nothing more can be shown; the dialog goes on.
  }
}

void PicturePreview::showEmpty() {
  file_.clear();
  image_ = QImage();
  sizeText_.clear();
  errorText_.clear();
  picture_->clear();
  picture_->setToolTip(QString());
  caption_->clear();
}

void PicturePreview::showPicture(const QString& path, const QImage& image,
                                 const QSize& naturalSize) {
  showEmpty();
  file_ = path;
  image_ = image;
  sizeText_ = QStringLiteral("%1 x %2").arg(naturalSize.width()).arg(naturalSize.height());
  picture_->setPixmap(QPixmap::fromImage(image));
  caption_->setText(sizeText_);
}

void PicturePreview::showError(const QString& path, const QString& message) {
  showEmpty();
  file_ = path;
  errorText_ = message;
  picture_->setText(wrappable(message));
  picture_->setToolTip(message);
}

}  // namespace moravel
