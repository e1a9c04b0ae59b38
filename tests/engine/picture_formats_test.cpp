// PNG, HEIF/AVIF, WebP, GIF and TIFF sample files of the libraries' own suites: the good ones
// draw what ImageMagick draws from them, the broken and hostile ones are refused with a message
// naming the file, and the sniffer tells every kind by its first bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/composer/engine_error.h"
#include "engine/picture/picture.h"
#include "engine/picture/picture_sniffing.h"
#include "engine/render/picture_frame.h"
#include "tests/engine/picture_test_support.h"
#include "tests/support/ffmpeg_oracle.h"
#include "tests/support/test_paths.h"

namespace moravel {
namespace {

using testing::fileBytes;
using testing::media;

template <typename F>
std::string failureOf(F&& f) {
  try {
    f();
  } catch (const EngineError& e) {
    return e.what();
  }
  return {};
}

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
      ++refused;
    }
  }
  EXPECT_GT(loaded, 0);
  EXPECT_GT(refused, 0);
}

TEST_F(PictureFormats, TurnedHeifPicturesComeUprightAsImageMagickShowsThem) {
  // Corpus files whose primary image carries a rotation or mirroring that libheif applies.
  int compared = 0;
  for (const auto& entry : std::filesystem::directory_iterator(media("libheif/corpus"))) {
    const std::string path = entry.path().string();
    const auto bytes = fileBytes(path);
    const std::string text(bytes.begin(), bytes.end());
    if (text.find("irot") == std::string::npos && text.find("imir") == std::string::npos) continue;
    std::unique_ptr<Picture> picture;
    if (!failureOf([&] { picture = Picture::load(path); }).empty()) continue;
    const auto size = testing::runProcess({"identify", "-format", "%w %h", path + "[0]"});
    if (size.exitCode != 0) continue;
    SCOPED_TRACE(path);
    EXPECT_EQ(size.out, std::to_string(picture->width()) + " " + std::to_string(picture->height()));
    EXPECT_GE(psnr(ourPixels(*picture), imageMagickPixels(path)), 40.0);
    ++compared;
  }
  std::cout << compared << " turned corpus pictures compared\n";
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

TEST_F(PictureFormats, TheSnifferTellsEveryKindByItsFirstBytes) {
  struct Case {
    std::string head;
    PictureKind kind;
  };
  const std::string emf = std::string("\x01\0\0\0", 4) + std::string(36, '\0') + " EMF";
  for (const Case& c : {Case{"\xFF\xD8\xFF\xE0", PictureKind::Jpeg}, Case{"\x89PNG\r\n\x1A\n", PictureKind::Png},
                        Case{"GIF89a", PictureKind::Gif}, Case{"GIF87a", PictureKind::Gif},
                        Case{std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), PictureKind::WebP},
                        Case{std::string("RIFF\x10\0\0\0WAVEfmt ", 16), PictureKind::Unknown},
                        Case{std::string("II*\0", 4), PictureKind::Tiff}, Case{std::string("MM\0*", 4), PictureKind::Tiff},
                        Case{std::string("II+\0", 4), PictureKind::Tiff}, Case{"BM", PictureKind::Bitmap},
                        Case{emf, PictureKind::Emf}, Case{"\xD7\xCD\xC6\x9A", PictureKind::Wmf},
                        Case{std::string("\0\0\0\x18" "ftypheic\0\0\0\0mif1heic", 24), PictureKind::Heif},
                        Case{std::string("\0\0\0\x1C" "ftypmif1\0\0\0\0mif1miafMA1B", 28), PictureKind::Heif},
                        Case{std::string("\0\0\0\x1C" "ftypavif\0\0\0\0avifmif1miaf", 28), PictureKind::Avif},
                        Case{std::string("\0\0\0\x18" "ftypM4A \0\0\0\0M4A isom", 24), PictureKind::Unknown},
                        Case{"plain text", PictureKind::Unknown}, Case{"", PictureKind::Unknown}}) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(c.head.data());
    EXPECT_EQ(sniffPictureKind(data, c.head.size()), c.kind) << ::testing::PrintToString(c.head);
  }
  for (const std::string& ext : pictureExtensions()) EXPECT_NE(pictureKindOfExtension(ext), PictureKind::Unknown) << ext;
}

}  // namespace
}  // namespace moravel
