// A loaded picture: JPEG, PNG, HEIF/AVIF, WebP, GIF, TIFF, bitmap, icon, enhanced or plain
// metafile. It knows its natural
// width and height without being fully decoded, and draws itself scaled into any rectangle of
// a 32-bit canvas; parts of that rectangle outside the canvas are never decoded or drawn where
// the format allows it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QImage>
#include <QRect>

namespace moravel {

class Picture {
 public:
  virtual ~Picture() = default;
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  // Reads the file and picks the loader by its content (sniffPictureKind); the extension,
  // in any letter case, must be one of the picture-kind table's and decides only for kinds whose
  // first bytes say too little. Throws EngineError naming the file and the reason (unknown
  // extension, unreadable file, content that is not a picture we can read).
  static std::unique_ptr<Picture> load(const std::string& path);
  // A quick look before a recording, reading only the file's first bytes: throws EngineError
  // as load would for a kind we do not read, a file that cannot be read, is empty or too
  // large, or whose first bytes show no picture of its kind. A file that passes may still
  // turn out damaged when it is loaded.
  static void checkFile(const std::string& path);
  // The same from bytes already in memory; name supplies the extension and the name that
  // messages show.
  static std::unique_ptr<Picture> loadFromMemory(std::vector<std::uint8_t> bytes,
                                                 const std::string& name);
  // Natural size in pixels (upright for photos, 96 pixels per inch for metafiles).
  int width() const { return width_; }
  int height() const { return height_; }
  const std::string& name() const { return name_; }

  // Draws the picture scaled into target (canvas coordinates; it may reach beyond the canvas)
  // onto canvas, a QImage of Format_RGB32, Format_ARGB32_Premultiplied or Format_BGR888.
  // Transparent parts leave the canvas as it is. Throws EngineError when the content turns
  // out to be corrupt.
  virtual void draw(QImage& canvas, const QRect& target) const = 0;
  // True when draw paints every pixel of its target (no transparency anywhere), so the
  // canvas under it needs no background.
  virtual bool isOpaque() const { return false; }
  // Natural size with the top left corner at (x, y).
  void drawAt(QImage& canvas, int x, int y) const { draw(canvas, QRect(x, y, width_, height_)); }
  // Scaled to fill rect, aspect ratio not kept.
  void stretchDraw(QImage& canvas, const QRect& rect) const { draw(canvas, rect); }

 protected:
  Picture(std::string name, int width, int height)
      : name_(std::move(name)), width_(width), height_(height) {}
  // An EngineError whose message names this picture's file and the reason.
  [[noreturn]] void fail(const std::string& reason) const;

 private:
  std::string name_;
  int width_;
  int height_;
};

// An EngineError for a picture file: "Cannot load picture "<name>": <reason>".
[[noreturn]] void failPicture(const std::string& name, const std::string& reason);

}  // namespace moravel
