// Enhanced and plain metafiles drawn as vectors, and the child process that shields the
// program from the converters.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/base/riff_bytes.h"
#include "engine/base/engine_error.h"
#include "engine/picture/isolated_call.h"
#include "engine/picture/wmf_repair.h"
#include "engine/render/picture_frame.h"
#include "tests/engine/picture_test_support.h"
#include "tests/engine/wmf_test_records.h"
#include "tests/support/test_paths.h"

namespace moravel {
namespace {

using testing::media;
using testing::Le;
using testing::wmfOf;
using testing::wmfRecord;

class MetafilePicture : public ::testing::Test {
 protected:
  void SetUp() override { testing::ensureGuiApplication(); }
};

// How many pixels of the image satisfy pred.
template <typename Pred>
int countPixels(const QImage& image, Pred pred) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += pred(QColor(image.pixel(x, y))) ? 1 : 0;
  return n;
}

TEST_F(MetafilePicture, NaturalSizeComesFromTheHeaderAt96PixelsPerInch) {
  struct Case { std::string file; int width, height; };
  for (const Case& c : {Case{"pillow/metafile/drawing.emf", 110, 110}, Case{"pillow/metafile/drawing.wmf", 110, 110},
                        Case{"libuemf/test_libuemf_ref.emf", 1122, 794},  // A4 landscape
                        Case{"libwmf/fjftest.wmf", 794, 1123}}) {        // A4 portrait
    const auto picture = Picture::load(media(c.file));
    EXPECT_NEAR(picture->width(), c.width, 1) << c.file;
    EXPECT_NEAR(picture->height(), c.height, 1) << c.file;
  }
}

TEST_F(MetafilePicture, ShapesAndFillsComeOutWhereTheyBelong) {
  const auto emf = Picture::load(media("pillow/metafile/drawing.emf"));  // a red ellipse
  const QImage frame = renderPicture(*emf, 110, 110, false);
  EXPECT_EQ(QColor(frame.pixel(55, 55)), QColor(255, 0, 0));
  EXPECT_EQ(QColor(frame.pixel(2, 2)), QColor(0, 0, 0));  // transparent corner over black

  const auto chart = Picture::load(media("libemf2svg/emf/test-000.emf"));  // a bar chart
  const QImage bars = renderPicture(*chart, 464, 239, true);
  EXPECT_GT(countPixels(bars, [](QColor c) { return c.red() > 150 && c.green() < 100 && c.blue() < 100; }), 2000);
  EXPECT_GT(countPixels(bars, [](QColor c) { return c.blue() > 150 && c.red() < 120; }), 300);

  const auto van = Picture::load(media("libwmf/2doorvan.wmf"));
  const QImage vanFrame = renderPicture(*van, 318, 116, true);
  EXPECT_GT(countPixels(vanFrame, [](QColor c) { return c.red() > 150 && c.green() < 80; }), 318 * 116 / 10);
}

// The picture at its natural size on white paper, as a page shows it.
QImage onPaper(const std::string& file) {
  const auto picture = Picture::load(media(file));
  QImage paper(picture->width(), picture->height(), QImage::Format_RGB32);
  paper.fill(Qt::white);
  picture->drawAt(paper, 0, 0);
  return paper;
}

TEST_F(MetafilePicture, TextIsDrawn) {
  for (const std::string file : {"libwmf/text.wmf", "wmf2svg/fulltest.emf"}) {
    const QImage paper = onPaper(file);
    EXPECT_GT(countPixels(paper, [](QColor c) { return c.lightness() < 100; }), 500) << file;
  }
}

// Both files hold a region record libwmf cannot read; without it emptied, nothing showed.
TEST_F(MetafilePicture, ARegionRecordLibwmfCannotReadCostsOnlyThatRegion) {
  for (const std::string file : {"wmf2svg/fulltest.wmf", "libuemf/test_libuemf_ref.wmf"}) {
    const QImage paper = onPaper(file);
    EXPECT_GT(countPixels(paper, [](QColor c) { return c.lightness() < 100; }), 2000) << file;
    EXPECT_GT(countPixels(paper, [](QColor c) { return c.red() > 150 && c.green() < 80 && c.blue() < 80; }), 500) << file;
  }
}

std::vector<std::uint8_t> words(std::initializer_list<int> list) {
  std::vector<std::uint8_t> b;
  for (int w : list) b.push_back(static_cast<std::uint8_t>(w)), b.push_back(static_cast<std::uint8_t>(w >> 8));
  return b;
}

TEST(WmfRepair, EmptiesOnlyTheRegionsLibwmfCannotRead) {
  // Header (size and longest record patched below), a readable region with one scan of one
  // span, a region whose scan count runs past its record, the end record.
  std::vector<std::uint8_t> wmf = words({1, 9, 0x300, 0, 0, 1, 0, 0, 0});
  const auto good = words({20, 0, 0x6FF, 0, 6, 0, 0, 38, 1, 2, 0, 0, 10, 10, 2, 0, 10, 0, 10, 2});
  const auto bad = words({9, 0, 0x6FF, 0, 6, 0, 0, 0, 7});
  const auto end = words({3, 0, 0});
  for (const auto* part : {&good, &bad, &end}) wmf.insert(wmf.end(), part->begin(), part->end());
  std::vector<std::uint8_t> repaired = wmf;
  EXPECT_EQ(repairForLibwmf(repaired), 1);
  ASSERT_EQ(repaired.size(), wmf.size() - bad.size() + 28);
  EXPECT_TRUE(std::equal(good.begin(), good.end(), repaired.begin() + 18)) << "the readable region is kept";
  EXPECT_EQ(repaired[18 + good.size()], 14) << "the unreadable one is an empty region of 14 words";
  EXPECT_EQ(repaired[6] | repaired[7] << 8, static_cast<int>(repaired.size() / 2)) << "header size";
  std::vector<std::uint8_t> again = repaired;
  EXPECT_EQ(repairForLibwmf(again), 0);
  EXPECT_EQ(again, repaired);
}

// A record claiming more than the file holds would make libwmf ask for that much memory.
TEST(WmfRepair, ARecordRunningPastTheEndEndsThePictureThere) {
  std::vector<std::uint8_t> wmf = words({1, 9, 0x300, 0, 0, 1, 0, 0, 0});
  const auto line = words({5, 0, 0x213, 10, 10});          // LineTo(10, 10)
  const auto huge = words({0x4240, 0xF, 0x213, 20, 20});  // claims a million words
  wmf.insert(wmf.end(), line.begin(), line.end());
  wmf.insert(wmf.end(), huge.begin(), huge.end());
  ASSERT_EQ(repairForLibwmf(wmf), 1);
  std::vector<std::uint8_t> expected = words({1, 9, 0x300, 17, 0, 1, 5, 0, 0});  // 17 words, longest 5
  expected.insert(expected.end(), line.begin(), line.end());
  const auto end = words({3, 0, 0});
  expected.insert(expected.end(), end.begin(), end.end());
  EXPECT_EQ(wmf, expected);
}

// A pattern brush holding a device-dependent bitmap becomes the DIB pattern brush libwmf reads:
// the same pixels, rows bottom-up, a black and white palette for one bit a pixel.
TEST(WmfRepair, APatternBrushBitmapBecomesADib) {
  std::vector<std::uint8_t> wmf = words({1, 9, 0x300, 0, 0, 1, 0, 0, 0});
  // Style BS_PATTERN, colour use 0, bitmap: type 0, 2 x 2, 2 bytes a row, 1 plane, 1 bit;
  // rows top-down: 10, 01.
  const auto brush = words({12, 0, 0x142, 3, 0, 0, 2, 2, 2, 0x0101, 0x0080, 0x0040});
  const auto end = words({3, 0, 0});
  wmf.insert(wmf.end(), brush.begin(), brush.end());
  wmf.insert(wmf.end(), end.begin(), end.end());
  ASSERT_EQ(repairForLibwmf(wmf), 1);
  const std::uint8_t* r = wmf.data() + 18;
  const auto le16 = [&](std::size_t at) { return r[at] | r[at + 1] << 8; };
  EXPECT_EQ(le16(4), 0x142);
  EXPECT_EQ(le16(6), 6) << "BS_DIBPATTERNPT";
  const std::uint8_t* dib = r + 10;
  EXPECT_EQ(dib[0], 40);
  EXPECT_EQ(dib[4], 2);
  EXPECT_EQ(dib[8], 2);
  EXPECT_EQ(dib[14], 1) << "bits a pixel";
  EXPECT_EQ(dib[44] | dib[45] << 8 | dib[46] << 16, 0xFFFFFF) << "second palette entry white";
  EXPECT_EQ(dib[48], 0x40) << "bottom row first";
  EXPECT_EQ(dib[52], 0x80);
  EXPECT_EQ(le16(0), static_cast<int>((wmf.size() - 18 - 6) / 2)) << "record size in words";
}

// A BITMAPINFOHEADER (header size, width, height, bits, compression, colours used) and
// dataBytes of pixels.
std::vector<std::uint8_t> dib(std::int32_t width, std::int32_t height, int bits, std::size_t dataBytes,
                              std::uint32_t compression = 0, std::uint32_t colours = 0, std::uint32_t headerSize = 40) {
  Le h;
  h.u32(headerSize).u32(static_cast<std::uint32_t>(width)).u32(static_cast<std::uint32_t>(height)).u16(1).u16(bits);
  h.u32(compression).u32(0).u32(0).u32(0).u32(colours).u32(0);
  h.b.resize(std::max<std::size_t>(h.b.size(), headerSize), 0);
  h.b.resize(h.b.size() + dataBytes + dataBytes % 2, 0x5A);
  return h.b;
}

// The records that carry a DIB, each as the parameters before its DIB.
struct DibRecord {
  const char* name;
  int function;
  std::vector<std::uint8_t> before;
};
const std::vector<DibRecord>& dibRecords() {
  static const std::vector<DibRecord> records = {
      {"StretchDIB", 0xF43, Le().u32(0xCC0020).u16(0).u16(4).u16(4).u16(0).u16(0).u16(90).u16(90).u16(5).u16(5).b},
      {"DIBBitBlt", 0x940, Le().u32(0xCC0020).u16(0).u16(0).u16(4).u16(4).u16(5).u16(5).b},
      {"DIBStretchBlt", 0xB41, Le().u32(0xCC0020).u16(4).u16(4).u16(0).u16(0).u16(90).u16(90).u16(5).u16(5).b},
      {"SetDIBToDev", 0xD33, Le().u16(0).u16(4).u16(0).u16(0).u16(0).u16(4).u16(4).u16(5).u16(5).b},
      {"DIBCreatePatternBrush", 0x142, Le().u16(5).u16(0).b},
  };
  return records;
}

// libwmf sizes its copy of a bitmap by the bitmap's header: one that claims more pixels than
// a picture needs, or a colour table or pixels the record cannot hold, must not reach it.
TEST(WmfRepair, BitmapsLibwmfWouldSizeByAHeaderTheRecordBeliesAreDropped) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bitmap;
    bool kept;
  };
  const std::vector<Case> cases = {
      {"4 x 4 at 24 bits", dib(4, 4, 24, 48), true},
      {"top-down rows", dib(4, -4, 24, 48), true},
      {"core header", [] { auto d = Le().u32(12).u16(4).u16(4).u16(1).u16(24).b; d.resize(12 + 48); return d; }(), true},
      {"run-length pixels", dib(64, 64, 8, 2, 1), true},
      {"pixels past the record", dib(4, 4, 24, 46), false},
      {"60000 x 60000 pixels", dib(60000, 60000, 32, 16), false},
      {"more pixels than a picture needs", dib(4096, 4097, 8, 2, 1), false},
      {"colour table past the record", dib(4, 4, 8, 16, 0, 0x7FFFFFFF), false},
      {"no width", dib(0, 4, 24, 48), false},
      {"negative width", dib(-4, 4, 24, 48), false},
      {"lowest height", dib(4, INT32_MIN, 24, 48), false},
      {"unknown header size", dib(4, 4, 24, 48, 0, 0, 20), false},
  };
  for (const DibRecord& r : dibRecords()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(r.name) + ", " + c.what);
      const auto drawing = wmfRecord(r.function, Le().raw(r.before).raw(c.bitmap).b);
      const auto line = wmfRecord(0x213, Le().u16(10).u16(10).b);  // LineTo, after it
      std::vector<std::uint8_t> wmf = wmfOf({drawing, line});
      const std::vector<std::uint8_t> original = wmf;
      EXPECT_EQ(repairForLibwmf(wmf), c.kept ? 0 : 1);
      if (c.kept) {
        EXPECT_EQ(wmf, original);
        continue;
      }
      const bool brush = r.function == 0x142;
      const auto expected = brush ? wmfOf({wmfRecord(0x2FC, Le().u16(0).u32(0x808080).u16(0).b), line})
                                  : wmfOf({line});
      EXPECT_EQ(wmf, expected) << (brush ? "the brush becomes grey" : "the drawing is dropped");
    }
  }
}

TEST(WmfRepair, BitmapsStopBeingDrawnWhenAllTogetherHoldTooManyPixels) {
  // Three 4096 x 4096 run-length bitmaps that end at once: two fit, the third is dropped.
  const DibRecord& stretch = dibRecords().front();
  const auto big = wmfRecord(stretch.function, Le().raw(stretch.before).raw(dib(4096, 4096, 8, 2, 1)).b);
  std::vector<std::uint8_t> wmf = wmfOf({big, big, big});
  EXPECT_EQ(repairForLibwmf(wmf), 1);
  EXPECT_EQ(wmf, wmfOf({big, big}));
}

TEST(WmfRepair, AnOverstatedLongestRecordIsCorrected) {
  const auto line = wmfRecord(0x213, Le().u16(10).u16(10).b);
  std::vector<std::uint8_t> wmf = wmfOf({line});
  const std::vector<std::uint8_t> good = wmf;
  avi::setU32(wmf.data() + 12, 0x7FFFFFF0);  // libwmf would ask for 4 GB
  EXPECT_EQ(repairForLibwmf(wmf), 1);
  EXPECT_EQ(wmf, good);
}

// A metafile whose header and bitmap would have had libwmf ask for gigabytes (and refuse the
// picture) still draws its other shapes.
TEST_F(MetafilePicture, OverstatedSizesCostOnlyWhatTheyStandFor) {
  const DibRecord& stretch = dibRecords().front();
  std::vector<std::uint8_t> wmf = wmfOf({
      wmfRecord(0x103, Le().u16(8).b),                    // SetMapMode(MM_ANISOTROPIC)
      wmfRecord(0x20C, Le().u16(100).u16(100).b),         // SetWindowExt(100, 100)
      wmfRecord(0x2FC, Le().u16(0).u32(0x0000FF).u16(0).b),  // a red brush
      wmfRecord(0x12D, Le().u16(0).b),                    // selected
      wmfRecord(stretch.function, Le().raw(stretch.before).raw(dib(60000, 60000, 32, 16)).b),
      wmfRecord(0x41B, Le().u16(90).u16(90).u16(10).u16(10).b),  // Rectangle(10, 10, 90, 90)
  });
  avi::setU32(wmf.data() + 12, 0x7FFFFFF0);  // the longest record
  const auto picture = Picture::loadFromMemory(wmf, "overstated.wmf");
  const QImage frame = renderPicture(*picture, 100, 100, false);
  EXPECT_EQ(QColor(frame.pixel(50, 50)), QColor(255, 0, 0));
}

TEST_F(MetafilePicture, StretchingKeepsEdgesSharp) {
  const auto picture = Picture::load(media("pillow/metafile/drawing.emf"));
  const QImage big = renderPicture(*picture, 880, 880, true);  // eight times the natural size
  // Along the middle row, pixels between the red fill and the white outside: a scaled-up
  // raster would smear each edge over about eight of them.
  int blurred = 0;
  for (int x = 0; x < 880; ++x) {
    const int green = QColor(big.pixel(x, 440)).green();
    blurred += green > 40 && green < 215 ? 1 : 0;
  }
  EXPECT_LE(blurred, 6);
  EXPECT_EQ(QColor(big.pixel(440, 440)), QColor(255, 0, 0));
}

TEST(IsolatedCall, ACrashErrorOrHangInTheChildOnlyFailsTheCall) {
  const auto run = [](const char* work, const std::string& input, int timeoutMs, qsizetype maxOutput) {
    return runIsolated(work, reinterpret_cast<const std::uint8_t*>(input.data()), input.size(), timeoutMs, maxOutput);
  };
  const auto ok = run("check-echo", "svg", 10000, 100);
  ASSERT_TRUE(ok.output.has_value()) << ok.failure;
  EXPECT_EQ(*ok.output, QByteArray("svg"));

  const auto crash = run("check-crash", "", 10000, 100);
  EXPECT_FALSE(crash.output.has_value());
  EXPECT_NE(crash.failure.find("crashed"), std::string::npos) << crash.failure;

  const auto unknown = run("no-such-work", "", 10000, 100);
  EXPECT_FALSE(unknown.output.has_value());
  EXPECT_NE(unknown.failure.find("error"), std::string::npos) << unknown.failure;

  const auto hangs = run("check-sleep", "60000", 300, 100);
  EXPECT_FALSE(hangs.output.has_value());
  EXPECT_NE(hangs.failure.find("too long"), std::string::npos) << hangs.failure;

  const auto floods = run("check-echo", std::string(1000, 'x'), 10000, 100);
  EXPECT_FALSE(floods.output.has_value());
  EXPECT_NE(floods.failure.find("too large"), std::string::npos) << floods.failure;
}

}  // namespace
}  // namespace moravel
