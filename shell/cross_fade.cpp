/*
 * Blends two equal RGB888 images byte by byte. A fade position from 0 to 100 becomes a weight x
 * held as a float, and each byte is a * x + (1 - x) * b, truncated.
 */
#include "shell/cross_fade.h"

#include <stdexcept>

namespace moravel {

namespace {

double fadeFactor(int position) {
  // For example, 50 gives exactly 0.5, while 33 gives 0.33000001 rather than 0.33.
  const float x = static_cast<float>(position) / 100.0f;  // rounded to single precision on purpose
  return static_cast<double>(x);
}

std::uint8_t blend(std::uint8_t a, std::uint8_t b, double x) {
  // The cast truncates: at position 50, a = 201 and b = 100 give 150.5, stored as 150.
  return static_cast<std::uint8_t>(a * x + (1.0 - x) * b);
}

}  // namespace

std::uint8_t crossFadeByte(std::uint8_t a, std::uint8_t b, int position) {
  return blend(a, b, fadeFactor(position));
}

QImage crossFade(const QImage& to, const QImage& from, int position) {
  if (to.size() != from.size() || to.format() != QImage::Format_RGB888 ||
      from.format() != QImage::Format_RGB888) {
    throw std::invalid_argument("Cross-fade pictures must be 24-bit and of the same size");
  }
  const double x = fadeFactor(position);
  QImage work(to.size(), QImage::Format_RGB888);
  // Only the pixel bytes of each row are blended; the padding that aligns scan lines is left
  // untouched.
  const int rowBytes = to.width() * 3;
  for (int y = 0; y < to.height(); ++y) {
    const std::uint8_t* a = to.constScanLine(y);
    const std::uint8_t* b = from.constScanLine(y);
    std::uint8_t* out = work.scanLine(y);
    for (int i = 0; i < rowBytes; ++i) out[i] = blend(a[i], b[i], x);
  }
  return work;
}

}  // namespace moravel
