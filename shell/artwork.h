// The program's own pictures: the icon, the welcome page's pictures, the wizard-button
// pictures, the 16 x 16 image list of the tree and the menu, and the About window's pictures.
// All are drawn from the SVG files of resources/pictures.
#pragma once

#include <QIcon>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QString>

namespace moravel {

// Makes the compiled-in resources reachable; safe to call more than once.
void initArtwork();

// A picture of resources/pictures by its base name, drawn at the given size.
QPixmap artworkPixmap(const QString& name, QSize size);
// The same picture as an icon that draws sharply at every size.
QIcon artworkIcon(const QString& name);
// The picture as a 24-bit bitmap (three bytes per pixel) of exactly the given size.
QImage artworkBitmap24(const QString& name, QSize size);

// The program's icon, a photo camera, in 16, 32 and 48 pixels.
QIcon programIcon();

// Pictures of the image list the tree and the menu use, by index.
namespace picture {
inline constexpr int SheetWithNote = 2;
inline constexpr int DiscWithSlice = 3;
inline constexpr int CameraFront = 4;
inline constexpr int CameraSide = 5;
inline constexpr int FolderWithMagnifier = 8;
inline constexpr int OpenEnvelope = 9;
inline constexpr int BubbleWithI = 10;
inline constexpr int QuestionCircle = 11;
inline constexpr int GlobeWithPortrait = 12;
inline constexpr int SheetWithTickAndPen = 16;
inline constexpr int OpenFolder = 19;
inline constexpr int DocumentIntoTray = 20;
inline constexpr int PowerSquare = 22;
}  // namespace picture

// The image list: 24 pictures of 16 x 16 pixels with transparent background. Indices not
// used anywhere hold a transparent picture.
class ImageList {
 public:
  static constexpr int kCount = 24;
  static constexpr int kSize = 16;
  ImageList();
  int count() const { return static_cast<int>(icons_.size()); }
  const QIcon& at(int index) const { return icons_.at(index); }

 private:
  QList<QIcon> icons_;
};

}  // namespace moravel
