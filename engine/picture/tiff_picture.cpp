// TIFF pictures through libtiff: the first page, in strips or tiles, 8 or 16 bits a sample,
// grey, palette, RGB, CMYK or YCbCr, with or without alpha, turned upright as its
// Orientation tag says. Decoded whole (libtiff's RGBA reader; 16-bit CMYK, which it does not
// take, by our own loop over libtiff's rows or tiles) each time it is drawn.
#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/picture/decoded_picture.h"
#include "engine/picture/exif_orientation.h"
#include "engine/picture/picture_loaders.h"

namespace moravel {
namespace {

// Reading from the bytes in memory; libtiff asks for positions and reads through these.
struct MemoryFile {
  // Not owned: the vector must outlive the TIFF handle that reads through this.
  const std::vector<std::uint8_t>* bytes;
  // May pass the end after a seek; reads from there return 0.
  toff_t at = 0;
  std::string error;  // the first error libtiff reported
};

tmsize_t readProc(thandle_t h, void* buf, tmsize_t size) {
  auto* f = static_cast<MemoryFile*>(h);
  const toff_t total = f->bytes->size();
  if (size < 0 || f->at >= total) return 0;
  // Never more than remains after the position, so a short file gives a short read.
  const tmsize_t n = static_cast<tmsize_t>(std::min<toff_t>(static_cast<toff_t>(size), total - f->at));
  std::memcpy(buf, f->bytes->data() + f->at, static_cast<std::size_t>(n));
  f->at += static_cast<toff_t>(n);
  return n;
}
// Writing is refused; the file is opened for reading only.
tmsize_t writeProc(thandle_t, void*, tmsize_t) { return -1; }
// SEEK_SET takes base 0. The offset is not range-checked, and any position past the end simply
// reads nothing.
toff_t seekProc(thandle_t h, toff_t offset, int whence) {
  auto* f = static_cast<MemoryFile*>(h);
  const toff_t base = whence == SEEK_CUR ? f->at : whence == SEEK_END ? f->bytes->size() : 0;
  f->at = base + offset;
  return f->at;
}
int closeProc(thandle_t) { return 0; }
toff_t sizeProc(thandle_t h) { return static_cast<MemoryFile*>(h)->bytes->size(); }
// Hands libtiff the vector's memory directly, so strips can be read without copying through
// readProc.
int mapProc(thandle_t h, void** base, toff_t* size) {
  auto* f = static_cast<MemoryFile*>(h);
  *base = const_cast<std::uint8_t*>(f->bytes->data());
  *size = f->bytes->size();
  return 1;
}
// Nothing to release: the memory belongs to the vector.
void unmapProc(thandle_t, void*, toff_t) {}

// Only the first message is kept, cut to 511 characters, so the reported reason is the first
// failure rather than its consequences.
int errorHandler(TIFF*, void* user, const char*, const char* format, va_list args) {
  auto* f = static_cast<MemoryFile*>(user);
  if (f->error.empty()) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    f->error = text;
  }
  return 1;  // handled: nothing printed
}
// Warnings are dropped.
int warningHandler(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffClose {
  void operator()(TIFF* t) const { TIFFClose(t); }
};
struct OptionsFree {
  void operator()(TIFFOpenOptions* o) const { TIFFOpenOptionsFree(o); }
};

// An open TIFF over bytes, errors gathered in file.error.
std::unique_ptr<TIFF, TiffClose> openTiff(MemoryFile& file) {
  const std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
  if (!options) return nullptr;
  // No single buffer of libtiff's beyond what the largest picture we take needs.
  TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(kMaxDecodedPixels) * 8);
  // The handlers get &file, so the MemoryFile must live as long as the handle.
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), errorHandler, &file);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), warningHandler, &file);
  return std::unique_ptr<TIFF, TiffClose>(TIFFClientOpenExt("picture", "r", &file, readProc, writeProc, seekProc,
                                                            closeProc, sizeProc, mapProc, unmapProc, options.get()));
}

// Read once from the first directory when the file is loaded, then reused by every decode.
struct TiffFacts {
  // The size as stored, before orientation.
  QSize stored;
  int orientation = 1;
  bool opaque = true;
  int cmykSamples = 0;  // 16-bit CMYK, samples a pixel: read by cmyk16Image (libtiff's RGBA reader takes 8 bits only)
};

// CMYK samples (0 to 255) as RGB, as libtiff's RGBA reader turns 8-bit CMYK.
QRgb cmykToRgb(int c, int m, int y, int k) {
  // Integer arithmetic. All samples 0 gives white, k 255 gives black, and c 255 alone gives (0,
  // 255, 255).
  const int w = 255 - k;
  return qRgb(w * (255 - c) / 255, w * (255 - m) / 255, w * (255 - y) / 255);
}

// A 16-bit CMYK picture (samples interleaved, in strips or tiles) as RGB, rows as stored.
QImage cmyk16Image(TIFF* tif, const TiffFacts& facts, const std::string& name) {
  // The samples of a pixel are contiguous and the first four are C, M, Y, K; any further samples
  // are skipped by the stride.
  const int width = facts.stored.width(), height = facts.stored.height(), spp = facts.cmykSamples;
  QImage image(facts.stored, QImage::Format_RGB32);
  if (image.isNull()) failPicture(name, "not enough memory for the picture");
  // White, so any pixel no row or tile reaches stays white.
  image.fill(Qt::white);
  const auto put = [&](const std::uint16_t* in, int x0, int row, int count) {
    // Edge tiles reach past the picture; rows and columns beyond it are dropped here.
    if (row < 0 || row >= height) return;
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(row));
    for (int i = 0; i < count && x0 + i < width; ++i) {
      const std::uint16_t* p = in + static_cast<std::ptrdiff_t>(i) * spp;
      // The top 8 bits of each 16-bit sample.
      out[x0 + i] = cmykToRgb(p[0] >> 8, p[1] >> 8, p[2] >> 8, p[3] >> 8);
    }
  };
  const auto damaged = [&] { failPicture(name, "the TIFF data cannot be decoded (damaged data)"); };
  if (TIFFIsTiled(tif)) {
    std::uint32_t tw = 0, th = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &th);
    const tmsize_t tileBytes = TIFFTileSize(tif);
    // A tile buffer smaller than tw x th pixels of spp 16-bit samples is refused, so put never
    // reads past it.
    if (tw == 0 || th == 0 || tileBytes < static_cast<tmsize_t>(tw) * th * spp * 2) damaged();
    // The extra element keeps an odd byte count inside the buffer.
    std::vector<std::uint16_t> tile(static_cast<std::size_t>(tileBytes) / 2 + 1);
    // Tiles start at multiples of their size. With width 300 and tw 256, x takes 0 and 256, and
    // put clips the second tile to columns 256 to 299.
    for (std::uint32_t y = 0; y < static_cast<std::uint32_t>(height); y += th) {
      for (std::uint32_t x = 0; x < static_cast<std::uint32_t>(width); x += tw) {
        if (TIFFReadTile(tif, tile.data(), x, y, 0, 0) < 0) damaged();
        for (std::uint32_t r = 0; r < th; ++r) {
          put(tile.data() + static_cast<std::size_t>(r) * tw * spp, static_cast<int>(x), static_cast<int>(y + r), static_cast<int>(tw));
        }
      }
    }
  } else {
    const tmsize_t lineBytes = TIFFScanlineSize(tif);
    // Each scanline must hold width pixels of spp 16-bit samples before put reads it.
    if (lineBytes < static_cast<tmsize_t>(width) * spp * 2) damaged();
    std::vector<std::uint16_t> line(static_cast<std::size_t>(lineBytes) / 2 + 1);
    for (int y = 0; y < height; ++y) {
      if (TIFFReadScanline(tif, line.data(), static_cast<std::uint32_t>(y), 0) < 0) damaged();
      put(line.data(), 0, y, width);
    }
  }
  return image;
}

// Pairs TIFFRGBAImageBegin with TIFFRGBAImageEnd. End runs only when Begin succeeded, and copying
// is deleted so it runs once.
class RgbaImage {
 public:
  // Stop-on-error is set; on failure libtiff writes its reason into message.
  RgbaImage(TIFF* tif, char (&message)[1024]) : ok_(TIFFRGBAImageBegin(&img_, tif, 1, message) != 0) {}
  ~RgbaImage() {
    if (ok_) TIFFRGBAImageEnd(&img_);
  }
  RgbaImage(const RgbaImage&) = delete;
  RgbaImage& operator=(const RgbaImage&) = delete;
  bool ok() const { return ok_; }
  TIFFRGBAImage& get() { return img_; }

 private:
  TIFFRGBAImage img_{};
  bool ok_;
};

class TiffPicture final : public DecodedPicture {
 public:
  TiffPicture(std::vector<std::uint8_t> bytes, const std::string& name, const TiffFacts& facts)
      : DecodedPicture(std::move(bytes), name, uprightSize(facts.stored, facts.orientation), facts.opaque),
        facts_(facts) {}

 protected:
  // The wanted size is ignored: the first page is decoded whole at its stored size each time.
  QImage decode(QSize) const override {
    // A fresh MemoryFile each decode, so the read position and the gathered error start over.
    MemoryFile file{&bytes(), 0, {}};
    const auto tif = openTiff(file);
    if (!tif) fail("the TIFF data cannot be decoded (" + file.error + ")");
    // 16-bit CMYK goes through cmyk16Image instead of libtiff's RGBA reader.
    if (facts_.cmykSamples > 0) return turnUpright(cmyk16Image(tif.get(), facts_, name()), facts_.orientation);
    char message[1024] = {};
    RgbaImage rgba(tif.get(), message);
    if (!rgba.ok()) fail(std::string("the TIFF picture cannot be decoded (") + message + ")");
    TIFFRGBAImage& img = rgba.get();
    // The image buffer is sized from the facts read at load, so the reader's own size must agree
    // with them.
    if (static_cast<int>(img.width) != facts_.stored.width() || static_cast<int>(img.height) != facts_.stored.height()) {
      fail("the TIFF picture's size changed while reading");
    }
    // Rows as stored, top first; the orientation is applied afterwards, rotations included.
    img.orientation = ORIENTATION_TOPLEFT;
    // The reader writes rows top first, unturned, and turnUpright applies the orientation
    // afterwards.
    img.req_orientation = ORIENTATION_TOPLEFT;
    // R, G, B, A bytes in memory, alpha premultiplied (libtiff associates unassociated alpha).
    QImage image(facts_.stored, QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull()) fail("not enough memory for the picture");
    // TIFFRGBAImageGet writes width x 4 bytes a row back to back, so Qt's rows must carry no
    // padding.
    if (image.bytesPerLine() != static_cast<qsizetype>(img.width) * 4) fail("the TIFF picture has an unexpected row size");
    if (!TIFFRGBAImageGet(&img, reinterpret_cast<std::uint32_t*>(image.bits()), img.width, img.height)) {
      fail("the TIFF data cannot be decoded (" + (file.error.empty() ? std::string("damaged data") : file.error) + ")");
    }
    image.convertTo(isOpaque() ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);  // in place
    // Orientation 1 needs no turn.
    return facts_.orientation == 1 ? image : turnUpright(image, facts_.orientation);
  }

 private:
  TiffFacts facts_;
};

}  // namespace

// Reads the tags once, refuses sizes and kinds it cannot decode, and keeps the bytes for decoding
// when drawn.
std::unique_ptr<Picture> loadTiffPicture(std::vector<std::uint8_t> bytes, const std::string& name) {
  TiffFacts facts;
  {
    // The MemoryFile and handle point into bytes; they are closed at the end of this block, before
    // bytes is moved into the picture.
    MemoryFile file{&bytes, 0, {}};
    const auto tif = openTiff(file);
    if (!tif) failPicture(name, "the file is not a TIFF picture we can read (" + file.error + ")");
    std::uint32_t w = 0, h = 0;
    TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &h);
    // Checked before anything is allocated for pixels.
    checkDeclaredSize(name, "TIFF", w, h);
    char message[1024] = {};
    // Every file must pass this check, the 16-bit CMYK ones included, since it comes before the
    // test below.
    if (!TIFFRGBAImageOK(tif.get(), message)) failPicture(name, std::string("the TIFF picture is of a kind we cannot read (") + message + ")");
    std::uint16_t orientation = ORIENTATION_TOPLEFT;
    // Defaulted: a file without the tag reads as top-left.
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_ORIENTATION, &orientation);
    std::uint16_t extra = 0;
    std::uint16_t* extraTypes = nullptr;
    // Any extra sample, alpha or not, marks the picture as not opaque.
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_EXTRASAMPLES, &extra, &extraTypes);
    facts.stored = QSize(static_cast<int>(w), static_cast<int>(h));
    // Values outside 1 to 8 are taken as 1.
    facts.orientation = orientation >= 1 && orientation <= 8 ? orientation : 1;
    facts.opaque = extra == 0;
    std::uint16_t photometric = 0, bits = 0, samples = 0, planar = 0, inks = 0;
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_INKSET, &inks);
    // Only interleaved 16-bit CMYK with 4 to 8 samples takes the own loop; every other kind goes
    // through libtiff's RGBA reader.
    if (photometric == PHOTOMETRIC_SEPARATED && bits == 16 && samples >= 4 && samples <= 8 &&
        planar == PLANARCONFIG_CONTIG && inks == INKSET_CMYK) {
      facts.cmykSamples = samples;
      facts.opaque = true;  // drawn without its extra samples
    }
  }
  return std::make_unique<TiffPicture>(std::move(bytes), name, facts);
}

}  // namespace moravel
