// EXIF orientation of a photo: how the stored pixels must be turned to appear upright.
#pragma once

#include <cstddef>
#include <cstdint>

#include <QImage>
#include <QRect>
#include <QSize>

namespace moravel {

// The Orientation tag (1 to 8) of an APP1 "Exif" segment's payload (the bytes after the
// marker's length field); 1 (upright as stored) when absent, unreadable or out of range.
int exifOrientation(const std::uint8_t* app1, std::size_t size);

// True for the orientations that swap width and height (5 to 8).
constexpr bool swapsAxes(int orientation) { return orientation >= 5 && orientation <= 8; }

// The upright size of a picture stored as `stored`.
QSize uprightSize(QSize stored, int orientation);
// The stored-pixel rectangle that becomes `upright` (a rectangle of the upright picture).
QRect storedRect(const QRect& upright, QSize stored, int orientation);
// The upright-picture rectangle that `stored` (a rectangle of the stored picture) becomes.
QRect uprightRect(const QRect& stored, QSize storedSize, int orientation);
// The stored pixels turned upright.
QImage turnUpright(const QImage& image, int orientation);

}  // namespace moravel
