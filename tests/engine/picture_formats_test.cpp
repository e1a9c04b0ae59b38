// PNG, HEIF/AVIF, WebP, GIF and TIFF sample files of the libraries' own suites: the good ones
// draw what ImageMagick draws from them, the broken and hostile ones are refused with a message
// naming the file, and the sniffer tells every kind by its first bytes.
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/base/engine_error.h"
#include "engine/picture/picture.h"
#include "engine/picture/picture_kinds.h"
#include "engine/render/picture_frame.h"
#include "tests/engine/picture_test_support.h"
#include "tests/support/ffmpeg_oracle.h"
#include "tests/support/test_paths.h"

namespace moravel {
namespace {

using testing::failureOf;
using testing::fileBytes;
using testing::media;

class PictureFormats : public ::testing::Test {
 protected:
  void SetUp() override { testing::ensureGuiApplication(); }
};

// The picture loaded and drawn stretched at its natural size over white, as RGB24.
std::vector<std::uint8_t> ourPixels(const Picture& picture) {
  const QImage frame = renderPicture(picture, picture.width(), picture.height(), true).convertToFormat(QImage::Format_RGB888);
  std::vector<std::uint8_t> rgb;
  for (int y = 0; y < frame.height(); ++y) {
    const auto* line = frame.constScanLine(y);
    rgb.insert(rgb.end(), line, line + frame.width() * 3);
  }
  return rgb;
}

// The same by ImageMagick: first frame, over white, 8 bits a channel.
std::vector<std::uint8_t> imageMagickPixels(const std::string& path) {
  const auto r = testing::runProcess({"convert", path + "[0]", "-auto-orient", "-background", "white", "-flatten",
                                      "-depth", "8", "rgb:-"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return {r.out.begin(), r.out.end()};
}

// The same by FFmpeg's PNG decoder, which like ours leaves gamma chunks unapplied: RGBA
// flattened over white here.
std::vector<std::uint8_t> ffmpegPixels(const std::string& path) {
  const auto r = testing::runProcess({"ffmpeg", "-v", "error", "-i", path, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt",
                                      "rgba", "-"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::uint8_t> rgb;
  for (std::size_t i = 0; i + 3 < r.out.size(); i += 4) {
    const int a = static_cast<std::uint8_t>(r.out[i + 3]);
    for (int c = 0; c < 3; ++c) {
      const int v = static_cast<std::uint8_t>(r.out[i + c]);
      rgb.push_back(static_cast<std::uint8_t>((v * a + 255 * (255 - a) + 127) / 255));
    }
  }
  return rgb;
}

double psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  if (a.size() != b.size() || a.empty()) return -1;
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += (static_cast<double>(a[i]) - b[i]) * (static_cast<double>(a[i]) - b[i]);
  return sum == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * static_cast<double>(a.size()) / sum);
}

TEST_F(PictureFormats, EveryGoodPngOfTheSuiteDrawsWhatFfmpegDraws) {
  int checked = 0;
  for (const auto& entry : std::filesystem::directory_iterator(media("pngsuite"))) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".png" || name[0] == 'x') continue;
    SCOPED_TRACE(name);
    const std::string path = entry.path().string();
    std::unique_ptr<Picture> picture;
    ASSERT_EQ(failureOf([&] { picture = Picture::load(path); }), "");
    EXPECT_GE(psnr(ourPixels(*picture), ffmpegPixels(path)), 45.0);
    ++checked;
  }
  EXPECT_GT(checked, 150);
}

TEST_F(PictureFormats, BrokenPngsOfTheSuiteAreRefusedNamingTheFile) {
  int refused = 0;
  for (const auto& entry : std::filesystem::directory_iterator(media("pngsuite"))) {
    const std::string name = entry.path().filename().string();
    // xcsn0g01: only the last image data chunk's checksum is wrong; every row decodes before
    // it is reached, so it draws (as in viewers).
    if (entry.path().extension() != ".png" || name[0] != 'x' || name == "xcsn0g01.png") continue;
    const std::string path = entry.path().string();
    const std::string message = failureOf([&] {
      const auto picture = Picture::load(path);
      renderPicture(*picture, 64, 48, true);
    });
    EXPECT_NE(message.find(path), std::string::npos) << name << ": " << message;
    refused += message.empty() ? 0 : 1;
  }
  EXPECT_GT(refused, 10);
}

TEST_F(PictureFormats, HeifSamplesDrawAndTheHostileCorpusLoadsOrIsRefusedCleanly) {
  for (const std::string file : {"libheif/examples/example.heic", "libheif/examples/example.avif"}) {
    SCOPED_TRACE(file);
    std::unique_ptr<Picture> picture;
    ASSERT_EQ(failureOf([&] { picture = Picture::load(media(file)); }), "");
    EXPECT_GE(psnr(ourPixels(*picture), imageMagickPixels(media(file))), 45.0);
  }
  int loaded = 0, refused = 0;
  for (const auto& entry : std::filesystem::directory_iterator(media("libheif/corpus"))) {
    const std::string path = entry.path().string();
    const std::string message = failureOf([&] {
      const auto picture = Picture::load(path);
      renderPicture(*picture, 64, 48, true);
      renderPicture(*picture, 64, 48, false);
    });
    if (message.empty()) {
      ++loaded;
    } else {
      EXPECT_NE(message.find(path), std::string::npos) << message;
      // The decoder's own reason, from its sandboxed child: never a crash or a forbidden call.
      EXPECT_EQ(message.find("decoder failed on it"), std::string::npos) << message;
      ++refused;
    }
  }
  EXPECT_GT(loaded, 0);
  EXPECT_GT(refused, 0);
}

// Big-endian fields of the boxes of a HEIF file.
std::uint64_t getBE(const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
  std::uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v = v << 8 | b[at + static_cast<std::size_t>(i)];
  return v;
}
void putBE(std::vector<std::uint8_t>& b, std::size_t at, int bytes, std::uint64_t v) {
  for (int i = bytes - 1; i >= 0; --i, v >>= 8) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v);
}

// The first child box of the given type inside [from, to): its start, or 0.
std::size_t findBox(const std::vector<std::uint8_t>& b, std::size_t from, std::size_t to, const char* type) {
  for (std::size_t at = from; at + 8 <= to;) {
    const auto size = static_cast<std::size_t>(getBE(b, at, 4));
    if (size < 8 || at + size > to) return 0;
    if (std::equal(type, type + 4, b.begin() + static_cast<std::ptrdiff_t>(at + 4))) return at;
    at += size;
  }
  return 0;
}

// A HEIF file written by another program with one more transformation property on its
// primary image ("irot" with an angle, or "imir" with an axis): the property is added to
// the property boxes, associated with the image, and every box size and file offset after it
// moved as it must be. Empty when the file's layout is not the simple one this handles.
std::vector<std::uint8_t> withTransformation(std::vector<std::uint8_t> b, const char* type, std::uint8_t value) {
  const std::size_t meta = findBox(b, 0, b.size(), "meta");
  if (!meta) return {};
  const std::size_t metaEnd = meta + getBE(b, meta, 4);
  const std::size_t pitm = findBox(b, meta + 12, metaEnd, "pitm"), iloc = findBox(b, meta + 12, metaEnd, "iloc");
  const std::size_t iprp = findBox(b, meta + 12, metaEnd, "iprp");
  if (!pitm || !iloc || !iprp || b[pitm + 8] != 0 || b[iloc + 8] > 1) return {};
  const std::size_t ipco = findBox(b, iprp + 8, iprp + getBE(b, iprp, 4), "ipco");
  const std::size_t ipma = findBox(b, iprp + 8, iprp + getBE(b, iprp, 4), "ipma");
  if (!ipco || !ipma || ipma < ipco || b[ipma + 8] != 0 || (b[ipma + 11] & 1)) return {};  // version 0, 7-bit indexes
  const auto primary = getBE(b, pitm + 12, 2);
  int properties = 0;
  for (std::size_t at = ipco + 8; at < ipco + getBE(b, ipco, 4); at += getBE(b, at, 4)) ++properties;
  // The primary image's association list in ipma.
  std::size_t at = ipma + 12, entryInsert = 0, countAt = 0;
  const auto entries = getBE(b, at, 4);
  at += 4;
  for (std::uint64_t e = 0; e < entries; ++e) {
    const auto id = getBE(b, at, 2);
    const std::size_t count = b[at + 2];
    if (id == primary) countAt = at + 2, entryInsert = at + 3 + count;
    at += 3 + count;
  }
  if (!countAt) return {};
  constexpr std::size_t kAdded = 9 + 1;  // the property box and its association
  // Offsets into the file beyond the meta box (the coded data in mdat) move on.
  const int offsetSize = b[iloc + 12] >> 4, baseSize = b[iloc + 13] >> 4, version = b[iloc + 8];
  std::size_t p = iloc + 14;
  const auto items = getBE(b, p, 2);
  p += 2;
  for (std::uint64_t i = 0; i < items; ++i) {
    p += 2;  // item
    const bool inFile = version == 0 || (getBE(b, p, 2) & 15) == 0;
    if (version == 1) p += 2;
    p += 2;  // data reference
    const std::size_t baseAt = p;
    const std::uint64_t base = baseSize ? getBE(b, p, baseSize) : 0;
    p += static_cast<std::size_t>(baseSize);
    const auto extents = getBE(b, p, 2);
    p += 2;
    for (std::uint64_t x = 0; x < extents; ++x) {
      if (inFile && !baseSize && getBE(b, p, offsetSize) >= metaEnd) putBE(b, p, offsetSize, getBE(b, p, offsetSize) + kAdded);
      p += static_cast<std::size_t>(offsetSize + (b[iloc + 12] & 15));
    }
    if (inFile && baseSize && base >= metaEnd) putBE(b, baseAt, baseSize, base + kAdded);
  }
  b[countAt] = static_cast<std::uint8_t>(b[countAt] + 1);
  for (const std::size_t box : {meta, iprp}) putBE(b, box, 4, getBE(b, box, 4) + kAdded);
  putBE(b, ipma, 4, getBE(b, ipma, 4) + 1);
  const std::size_t ipcoEnd = ipco + getBE(b, ipco, 4);
  putBE(b, ipco, 4, getBE(b, ipco, 4) + 9);
  b.insert(b.begin() + static_cast<std::ptrdiff_t>(entryInsert), static_cast<std::uint8_t>(0x80 | (properties + 1)));
  const std::uint8_t property[9] = {0, 0, 0, 9, static_cast<std::uint8_t>(type[0]), static_cast<std::uint8_t>(type[1]),
                                    static_cast<std::uint8_t>(type[2]), static_cast<std::uint8_t>(type[3]), value};
  b.insert(b.begin() + static_cast<std::ptrdiff_t>(ipcoEnd), property, property + 9);
  return b;
}

TEST_F(PictureFormats, TurnedAndMirroredHeifPicturesComeAsImageMagickShowsThem) {
  const std::string dir = testing::scratchDir("heif_turned");
  const std::string plain = dir + "/plain.heic";
  ASSERT_EQ(testing::runProcess({"convert", "-size", "96x64", "-seed", "4", "plasma:", "-depth", "8", plain}).exitCode, 0);
  struct Case {
    const char* type;
    std::uint8_t value;
    int width, height;  // upright
  };
  // irot: quarter turns anticlockwise; imir: 0 mirrors top to bottom, 1 left to right.
  for (const Case& c : {Case{"irot", 1, 64, 96}, Case{"irot", 2, 96, 64}, Case{"irot", 3, 64, 96},
                        Case{"imir", 0, 96, 64}, Case{"imir", 1, 96, 64}}) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.value));
    const auto turned = withTransformation(fileBytes(plain), c.type, c.value);
    ASSERT_FALSE(turned.empty());
    const std::string path = dir + "/" + c.type + std::to_string(c.value) + ".heic";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(turned.data()),
                                                static_cast<std::streamsize>(turned.size()));
    std::unique_ptr<Picture> picture;
    ASSERT_EQ(failureOf([&] { picture = Picture::load(path); }), "");
    EXPECT_EQ(picture->width(), c.width);
    EXPECT_EQ(picture->height(), c.height);
    const auto ours = ourPixels(*picture);
    EXPECT_GE(psnr(ours, imageMagickPixels(path)), 45.0);
    // And not merely like the untouched picture.
    const auto upright = Picture::load(plain);
    if (upright->width() == c.width) {
      EXPECT_LT(psnr(ours, ourPixels(*upright)), 30.0);
    }
  }
}

TEST_F(PictureFormats, DeclaredSizesBeyondTheLimitAreRefusedBeforeDecoding) {
  // A PNG header of 100,000 x 100,000 pixels (a valid checksum does not matter: the size is
  // refused first), a GIF screen of 65,535 x 65,535 and a TIFF of 100,000 x 100,000.
  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                   0, 1, 0x86, 0xA0, 0, 1, 0x86, 0xA0, 8, 2, 0, 0, 0};
  png.insert(png.end(), {0, 0, 0, 0});
  const std::vector<std::uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0,
                                         0x2C, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 2, 2, 0x4C, 0x01, 0, 0x3B};
  // Little-endian TIFF: one directory of width, length, bits, photometric, strip offsets.
  std::vector<std::uint8_t> tiff = {'I', 'I', 42, 0, 8, 0, 0, 0, 5, 0};
  const auto entry = [&](std::uint16_t tag, std::uint16_t type, std::uint32_t value) {
    const std::uint8_t e[12] = {static_cast<std::uint8_t>(tag), static_cast<std::uint8_t>(tag >> 8),
                                static_cast<std::uint8_t>(type), 0, 1, 0, 0, 0,
                                static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    tiff.insert(tiff.end(), e, e + 12);
  };
  entry(256, 4, 100000);
  entry(257, 4, 100000);
  entry(258, 3, 8);
  entry(262, 3, 1);
  entry(273, 4, 8);
  tiff.insert(tiff.end(), {0, 0, 0, 0});
  struct Case {
    const std::vector<std::uint8_t>* bytes;
    const char* name;
  };
  for (const Case& c : {Case{&png, "bomb.png"}, Case{&gif, "bomb.gif"}, Case{&tiff, "bomb.tif"}}) {
    const std::string message = failureOf([&] {
      const auto picture = Picture::loadFromMemory(*c.bytes, c.name);
      renderPicture(*picture, 64, 48, true);
    });
    EXPECT_NE(message.find("too large"), std::string::npos) << c.name << ": " << message;
  }
}

// A HEIF file whose primary image is a grid of rows x columns tiles of 64 x 64 declaring
// width x height, of which only `tiles` exist (and hold no real coded data).
std::vector<std::uint8_t> heifGrid(std::uint32_t width, std::uint32_t height, int rows, int columns, int tiles) {
  using Bytes = std::vector<std::uint8_t>;
  const auto u16 = [](Bytes& b, std::uint32_t v) { b.insert(b.end(), {std::uint8_t(v >> 8), std::uint8_t(v)}); };
  const auto u32 = [](Bytes& b, std::uint32_t v) {
    b.insert(b.end(), {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)});
  };
  const auto box = [&](const char* type, const Bytes& payload, int fullVersion = -1) {
    Bytes b;
    u32(b, static_cast<std::uint32_t>(8 + payload.size() + (fullVersion >= 0 ? 4 : 0)));
    b.insert(b.end(), type, type + 4);
    if (fullVersion >= 0) u32(b, static_cast<std::uint32_t>(fullVersion) << 24);
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
  };
  const auto cat = [](std::initializer_list<Bytes> parts) {
    Bytes b;
    for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
    return b;
  };
  const Bytes ftyp = box("ftyp", {'h', 'e', 'i', 'c', 0, 0, 0, 0, 'm', 'i', 'f', '1', 'h', 'e', 'i', 'c'});
  const auto meta = [&](std::uint32_t gridAt, std::uint32_t tileAt) {
    Bytes hdlr(4, 0);
    hdlr.insert(hdlr.end(), {'p', 'i', 'c', 't'});
    hdlr.resize(hdlr.size() + 13, 0);
    Bytes pitm;
    u16(pitm, 1);
    Bytes items, refs, locs, assoc;
    const auto infe = [&](int id, const char* type) {
      Bytes e;
      u16(e, static_cast<std::uint32_t>(id));
      u16(e, 0);
      e.insert(e.end(), type, type + 4);
      e.push_back(0);
      return box("infe", e, 2);
    };
    u16(items, static_cast<std::uint32_t>(1 + tiles));
    items = cat({items, infe(1, "grid")});
    u16(refs, 1);
    u16(refs, static_cast<std::uint32_t>(tiles));
    locs.insert(locs.end(), {0x44, 0x00});
    u16(locs, static_cast<std::uint32_t>(1 + tiles));
    u16(locs, 1), u16(locs, 0), u16(locs, 1), u32(locs, gridAt), u32(locs, 12);
    u32(assoc, static_cast<std::uint32_t>(1 + tiles));
    u16(assoc, 1), assoc.insert(assoc.end(), {1, 0x81});
    for (int k = 0; k < tiles; ++k) {
      items = cat({items, infe(2 + k, "hvc1")});
      u16(refs, static_cast<std::uint32_t>(2 + k));
      u16(locs, static_cast<std::uint32_t>(2 + k)), u16(locs, 0), u16(locs, 1), u32(locs, tileAt), u32(locs, 4);
      u16(assoc, static_cast<std::uint32_t>(2 + k)), assoc.insert(assoc.end(), {2, 0x82, 0x83});
    }
    Bytes size, tileSize;
    u32(size, width), u32(size, height), u32(tileSize, 64), u32(tileSize, 64);
    const Bytes hvcC = box("hvcC", {1, 1, 0x60, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x5d, 0xf0, 0, 0xfc, 0xfd, 0xf8, 0xf8, 0, 0, 0x0f, 0});
    const Bytes ipco = box("ipco", cat({box("ispe", size, 0), box("ispe", tileSize, 0), hvcC}));
    return box("meta", cat({box("hdlr", hdlr, 0), box("pitm", pitm, 0), box("iinf", items, 0),
                            box("iref", box("dimg", refs), 0), box("iloc", locs, 0),
                            box("iprp", cat({ipco, box("ipma", assoc, 0)}))}),
               0);
  };
  const auto start = static_cast<std::uint32_t>(ftyp.size() + meta(0, 0).size() + 8);
  Bytes grid = {0, 1, static_cast<std::uint8_t>(rows - 1), static_cast<std::uint8_t>(columns - 1)};
  u32(grid, width), u32(grid, height);
  grid.resize(grid.size() + 4, 0);  // the tile's "data"
  return cat({ftyp, meta(start, start + 12), box("mdat", grid)});
}

TEST_F(PictureFormats, HeifGridsClaimingTooMuchAreRefusedBeforeTheyAllocate) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    const char* reason;
  };
  // 60,000 x 60,000 from 200 x 200 tiles; 8,000 x 8,000 (within our limit) from 125 x 125
  // tiles of which the file holds one.
  for (const Case& c : {Case{heifGrid(60000, 60000, 200, 200, 1), "exceeds the maximum image size"},
                        Case{heifGrid(8000, 8000, 125, 125, 1), "only 1 tile images in file"}}) {
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    const std::string message = failureOf([&] {
      const auto picture = Picture::loadFromMemory(c.bytes, "grid.heic");
      renderPicture(*picture, 64, 48, true);
    });
    getrusage(RUSAGE_SELF, &after);
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    EXPECT_NE(message.find("\"grid.heic\""), std::string::npos) << message;
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "KiB more at the peak";
  }
}

TEST_F(PictureFormats, TheSnifferTellsEveryKindByItsFirstBytes) {
  struct Case {
    std::string head;
    const char* kind;  // its row's name; null: no kind
  };
  const std::string emf = std::string("\x01\0\0\0", 4) + std::string(36, '\0') + " EMF";
  for (const Case& c : {Case{"\xFF\xD8\xFF\xE0", "JPEG"}, Case{"\x89PNG\r\n\x1A\n", "PNG"},
                        Case{"GIF89a", "GIF"}, Case{"GIF87a", "GIF"},
                        Case{std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), "WebP"},
                        Case{std::string("RIFF\x10\0\0\0WAVEfmt ", 16), nullptr},
                        Case{std::string("II*\0", 4), "TIFF"}, Case{std::string("MM\0*", 4), "TIFF"},
                        Case{std::string("II+\0", 4), "TIFF"}, Case{"BM", "BMP"},
                        Case{emf, "EMF"}, Case{"\xD7\xCD\xC6\x9A", "WMF"},
                        Case{std::string("\0\0\0\x18" "ftypheic\0\0\0\0mif1heic", 24), "HEIF"},
                        Case{std::string("\0\0\0\x1C" "ftypmif1\0\0\0\0mif1miafMA1B", 28), "HEIF"},
                        Case{std::string("\0\0\0\x1C" "ftypavif\0\0\0\0avifmif1miaf", 28), "AVIF"},
                        Case{std::string("\0\0\0\x18" "ftypM4A \0\0\0\0M4A isom", 24), nullptr},
                        Case{"plain text", nullptr}, Case{"", nullptr}}) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(c.head.data());
    const PictureKind* kind = sniffPictureKind(data, c.head.size());
    EXPECT_EQ(kind == nullptr ? std::string("none") : std::string(kind->name), c.kind == nullptr ? "none" : c.kind)
        << ::testing::PrintToString(c.head);
  }
}

}  // namespace
}  // namespace moravel
