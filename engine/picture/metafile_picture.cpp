// Enhanced and plain metafiles: converted to SVG once when loaded and drawn as vectors, so a
// stretched metafile stays sharp. The converters run in a sandboxed child process
// (runIsolated): they are C libraries that were not written for hostile input, and a crash,
// exit() or endless loop inside them must only fail this one picture, and one taken over by
// a crafted file must reach nothing. What they return is checked before it
// is drawn here (foreignMetafileSvg): it must hold nothing that reaches beyond itself.
#include <cstring>
#include <memory>

#include <QPainter>
#include <QSvgRenderer>

#include "engine/picture/isolated_call.h"
#include "engine/picture/metafile_svg.h"
#include "engine/picture/metafile_svg_check.h"
#include "engine/picture/picture_loaders.h"

namespace moravel {
namespace {

constexpr int kConversionTimeoutMs = 20000;
constexpr qsizetype kMaxSvgBytes = qsizetype{256} << 20;

class MetafilePicture final : public Picture {
 public:
  MetafilePicture(const std::string& name, QSize natural, std::unique_ptr<QSvgRenderer> renderer)
      : Picture(name, natural.width(), natural.height()), renderer_(std::move(renderer)) {}

  void draw(QImage& canvas, const QRect& target) const override {
    if (!target.intersects(canvas.rect())) return;
    QPainter painter(&canvas);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
    painter.setClipRect(canvas.rect());
    renderer_->render(&painter, QRectF(target));
  }

 private:
  std::unique_ptr<QSvgRenderer> renderer_;  // render() is not const in Qt
};

// Converts the bytes with moravel-decoder's work of that name ("emf", "wmf").
QByteArray convert(const char* work, const std::vector<std::uint8_t>& bytes, const std::string& name) {
  IsolatedResult r = runIsolated(work, bytes.data(), bytes.size(), kConversionTimeoutMs, kMaxSvgBytes);
  if (r.stopped) failPicture(name, "its conversion was stopped");
  if (!r.output) failPicture(name, "the metafile converter failed on it: " + r.failure);
  if (r.output->isEmpty()) failPicture(name, "the metafile is damaged or uses records that cannot be drawn");
  return *r.output;
}

// The SVG is checked before the renderer sees it: the renderer reads files an <image> names
// (or a picture that names itself, without end), so only what the converters write passes.
std::unique_ptr<Picture> makePicture(const std::string& name, QSize natural, const QByteArray& svg) {
  if (const std::string problem = foreignMetafileSvg(svg); !problem.empty()) failPicture(name, problem);
  auto renderer = std::make_unique<QSvgRenderer>(svg);
  if (!renderer->isValid()) failPicture(name, "the metafile is damaged (its drawing cannot be read)");
  renderer->setAspectRatioMode(Qt::IgnoreAspectRatio);
  return std::make_unique<MetafilePicture>(name, natural, std::move(renderer));
}

}  // namespace

std::unique_ptr<Picture> loadEmfPicture(const std::vector<std::uint8_t>& bytes, const std::string& name) {
  const MetafileHeader header = readEmfHeader(bytes.data(), bytes.size());
  if (!header.problem.empty()) failPicture(name, header.problem);
  return makePicture(name, header.natural, convert("emf", bytes, name));
}

std::unique_ptr<Picture> loadWmfPicture(const std::vector<std::uint8_t>& bytes, const std::string& name) {
  const MetafileHeader header = readWmfHeader(bytes.data(), bytes.size());
  if (!header.problem.empty()) failPicture(name, header.problem);
  const QByteArray result = convert("wmf", bytes, name);
  if (result.size() < 8) failPicture(name, "the metafile is damaged");
  std::int32_t size[2];
  std::memcpy(size, result.constData(), sizeof size);
  QSize natural = header.natural;
  if (natural.isEmpty()) natural = QSize(size[0], size[1]);
  if (natural.isEmpty() || natural.width() > 30000 || natural.height() > 30000) {
    failPicture(name, "the metafile gives no usable picture size");
  }
  return makePicture(name, natural, result.mid(8));
}

}  // namespace moravel
