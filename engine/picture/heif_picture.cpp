// HEIF (HEIC) and AVIF pictures, decoded by libheif in the sandboxed decoder child process
// (runIsolated's "heif-" works, heif_decode.h): libheif and the codecs behind it parse
// untrusted files with C and C++ code written for speed. The child reads the header when the
// picture is loaded, and decodes it, shrunk to the size drawn, each time it is drawn; only
// the drawn pixels come back.
#include <cstring>

#include "engine/picture/decoded_picture.h"
#include "engine/picture/decoded_pixels.h"
#include "engine/picture/isolated_call.h"
#include "engine/picture/picture_loaders.h"
#include "engine/picture/picture_sniffing.h"

namespace moravel {
namespace {

// Generous for a 64-Mpx picture on a slow machine: the limit is for a decoder that hangs.
constexpr int kHeaderTimeoutMs = 20000;
constexpr int kDecodeTimeoutMs = 60000;

// What the child's work of that name made of the file (rows of rowBytes when it decodes), its
// header checked; throws EngineError naming the file with the decoder's own reason, or why
// the child failed. output keeps the bytes the result points into.
PackedPixels runHeifWork(const char* work, int timeoutMs, const std::string& head,
                         const std::vector<std::uint8_t>& bytes, std::size_t rowBytes,
                         const std::string& name, const char* kind, QByteArray& output) {
  const qsizetype maxOutput =
      static_cast<qsizetype>(kPixelsHeaderBytes + std::max(rowBytes, kMaxProblemBytes));
  IsolatedResult r = runIsolated(work, head, bytes.data(), bytes.size(), timeoutMs, maxOutput);
  if (r.stopped) failPicture(name, "its decoding was stopped");
  if (!r.output)
    failPicture(name, std::string("the ") + kind + " decoder failed on it: " + r.failure);
  output = std::move(*r.output);
  const std::optional<PackedPixels> packed =
      unpackDecodedPixels(reinterpret_cast<const std::uint8_t*>(output.constData()),
                          static_cast<std::size_t>(output.size()));
  if (!packed) failPicture(name, std::string("the ") + kind + " decoder gave a damaged result");
  if (!packed->problem.empty()) failPicture(name, packed->problem);
  return *packed;
}

class HeifPicture final : public DecodedPicture {
 public:
  HeifPicture(std::vector<std::uint8_t> bytes, const std::string& name, QSize size, bool opaque,
              const char* kind)
      : DecodedPicture(std::move(bytes), name, size, opaque), kind_(kind) {}

 protected:
  QImage decode(QSize wanted) const override {
    const PixelSize size = shrunkSize({width(), height()}, {wanted.width(), wanted.height()});
    // The size wanted goes first, then the file.
    std::string head(8, '\0');
    std::memcpy(head.data(), &size.width, 4);
    std::memcpy(head.data() + 4, &size.height, 4);
    QByteArray output;
    const PackedPixels packed =
        runHeifWork("heif-decode", kDecodeTimeoutMs, head, bytes(),
                    static_cast<std::size_t>(size.width) * size.height * 4, name(), kind_, output);
    if (packed.width != size.width || packed.height != size.height || !packed.rows ||
        packed.alpha != !isOpaque()) {
      fail(std::string("the ") + kind_ +
           " decoder gave a picture of another size or kind than asked");
    }
    QImage image(size.width, size.height,
                 isOpaque() ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) fail("not enough memory for the picture");
    const std::size_t rowBytes = static_cast<std::size_t>(size.width) * 4;
    for (int y = 0; y < size.height; ++y) {
      std::memcpy(image.scanLine(y), packed.rows + rowBytes * static_cast<std::size_t>(y),
                  rowBytes);
    }
    return image;
  }

 private:
  const char* kind_;
};

}  // namespace

std::unique_ptr<Picture> loadHeifPicture(std::vector<std::uint8_t> bytes, const std::string& name) {
  const char* sniffed = sniffPictureKindName(bytes.data(), bytes.size());
  const char* kind = sniffed != nullptr && std::string(sniffed) == "AVIF" ? "AVIF" : "HEIF";
  QByteArray output;
  const PackedPixels header =
      runHeifWork("heif-info", kHeaderTimeoutMs, {}, bytes, 0, name, kind, output);
  if (header.rows) failPicture(name, std::string("the ") + kind + " decoder gave a damaged result");
  const QSize size(header.width, header.height);
  return std::make_unique<HeifPicture>(std::move(bytes), name, size, !header.alpha, kind);
}

}  // namespace moravel
