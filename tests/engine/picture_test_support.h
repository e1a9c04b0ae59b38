// Helpers shared by the picture and frame-rendering tests: a Qt GUI application (fonts for
// metafile text), pictures made on the spot, and pixel comparisons.
#pragma once

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/engine_error.h"
#include "engine/picture/picture.h"

// Qt's font database keeps what fontconfig and glib allocate for the life of the process;
// LeakSanitizer would report it at exit of every test that draws text.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libglib-2.0.so\n";
}

namespace moravel::testing {

// Text drawing needs the GUI application's font database; one lives for the whole program.
inline void ensureGuiApplication() {
  static int argc = 1;
  static char name[] = "moravel-test";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = new QGuiApplication(argc, argv);
  (void)app;
}

// The message of the EngineError that f throws; empty when it throws none.
template <typename F>
std::string failureOf(F&& f) {
  try {
    f();
  } catch (const EngineError& e) {
    return e.what();
  }
  return {};
}

inline std::vector<std::uint8_t> fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The bytes of image saved in format ("BMP", "JPG", "PNG").
inline std::vector<std::uint8_t> encode(const QImage& image, const char* format, int quality = -1) {
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format, quality);
  return {data.begin(), data.end()};
}

// A picture of four flat quadrants: red top left, green top right, blue bottom left, white
// bottom right; encoded as a bitmap and loaded back.
inline QImage quadrants(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const bool right = x >= width / 2, bottom = y >= height / 2;
      image.setPixel(x, y, !bottom ? (right ? qRgb(0, 255, 0) : qRgb(255, 0, 0))
                                   : (right ? qRgb(255, 255, 255) : qRgb(0, 0, 255)));
    }
  return image;
}

inline std::unique_ptr<Picture> bitmapPicture(const QImage& image, const std::string& name = "made.bmp") {
  return Picture::loadFromMemory(encode(image, "BMP"), name);
}

// Mean absolute difference per channel of two images of the same size.
inline double meanDifference(const QImage& a, const QImage& b) {
  const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
  if (x.size() != y.size() || x.isNull()) return 1e9;
  double sum = 0;
  for (int row = 0; row < x.height(); ++row) {
    const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
    const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
    for (int col = 0; col < x.width(); ++col) {
      sum += std::abs(qRed(p[col]) - qRed(q[col])) + std::abs(qGreen(p[col]) - qGreen(q[col])) +
             std::abs(qBlue(p[col]) - qBlue(q[col]));
    }
  }
  return sum / (3.0 * x.width() * x.height());
}

}  // namespace moravel::testing
