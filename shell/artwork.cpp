/*
 * Draws the program's SVG pictures from the compiled-in resources as pixmaps, icons and 24-bit
 * bitmaps. Every public call first runs initArtwork, which registers the resources once through a
 * function-local static. render fills a fresh image with a background colour and then paints the
 * SVG into the full requested size. ImageList starts all 24 slots as transparent 16-by-16 icons
 * and then replaces the drawn indices.
 */
#include "shell/artwork.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

#include <utility>

// Q_INIT_RESOURCE must be called outside any namespace.
static void initMoravelResources() { Q_INIT_RESOURCE(moravel); }

namespace moravel {

namespace {

QString resourcePath(const QString& name) {
  // For example, "moravel" becomes ":/moravel/pictures/moravel.svg".
  return QStringLiteral(":/moravel/pictures/") + name + QStringLiteral(".svg");
}

QImage render(const QString& name, QSize size, QImage::Format format, const QColor& background) {
  QImage image(size, format);
  // A new QImage holds undefined pixels, so it must be filled before the picture is painted over
  // it.
  image.fill(background);
  QSvgRenderer renderer(resourcePath(name));
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  renderer.render(&painter, QRectF(QPointF(0, 0), size));
  return image;
}

}  // namespace

void initArtwork() {
  // A local static is initialised only once, so the comma expression registers the resources on
  // the first call alone.
  static const bool done = (initMoravelResources(), true);
  (void)done;
}

QPixmap artworkPixmap(const QString& name, QSize size) {
  initArtwork();
  return QPixmap::fromImage(render(name, size, QImage::Format_ARGB32_Premultiplied, Qt::transparent));
}

QIcon artworkIcon(const QString& name) {
  initArtwork();
  return QIcon(resourcePath(name));
}

QImage artworkBitmap24(const QString& name, QSize size) {
  initArtwork();
  // RGB888 has no alpha, so transparent parts of the picture come out black.
  return render(name, size, QImage::Format_RGB888, Qt::black);
}

QIcon programIcon() {
  QIcon icon;
  // Three sizes let the icon choose the nearest one instead of scaling a single picture.
  for (const int size : {16, 32, 48}) icon.addPixmap(artworkPixmap(QStringLiteral("moravel"), {size, size}));
  return icon;
}

ImageList::ImageList() {
  const std::pair<int, const char*> drawn[] = {
      {picture::SheetWithNote, "sheet_note"},       {picture::DiscWithSlice, "disc_slice"},
      {picture::CameraFront, "camera_front"},       {picture::CameraSide, "camera_side"},
      {picture::FolderWithMagnifier, "folder_magnifier"}, {picture::OpenEnvelope, "envelope_open"},
      {picture::BubbleWithI, "bubble_info"},        {picture::QuestionCircle, "help_circle"},
      {picture::GlobeWithPortrait, "globe_portrait"}, {picture::SheetWithTickAndPen, "sheet_tick_pen"},
      {picture::OpenFolder, "folder_open"},         {picture::DocumentIntoTray, "document_tray"},
      {picture::PowerSquare, "power"},
  };
  QPixmap blank(kSize, kSize);
  blank.fill(Qt::transparent);
  // Every index starts transparent, so at() on an index without a drawing shows nothing.
  icons_.fill(QIcon(blank), kCount);
  for (const auto& [index, name] : drawn) {
    icons_[index] = QIcon(artworkPixmap(QString::fromLatin1(name), {kSize, kSize}));
  }
}

}  // namespace moravel
