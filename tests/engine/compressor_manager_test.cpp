// The compression manager over the installed compressors: enumeration, handles, format
// queries and the configuration dialog.
#include <gtest/gtest.h>

#include "engine/avi/avi_services.h"
#include "engine/codecs/compressor.h"
#include "tests/engine/codec_test_support.h"

namespace moravel {
namespace {

using namespace avi;

// Only width, height and bit count are set; every other header field stays zero.
BITMAPINFOHEADER format(int w, int h, int bits) {
  BITMAPINFOHEADER f{};
  f.biWidth = w;
  f.biHeight = h;
  f.biBitCount = static_cast<std::uint16_t>(bits);
  return f;
}

// Closes what a test opened, also when an expectation fails half-way.
struct Handle {
  HIC ic;
  ~Handle() { ICClose(ic); }
};

TEST(CompressorManager, EnumeratesTheTableWithCodesAndShortNames) {
  const auto& table = codecs::CompressorTable::instance();
  std::uint32_t index = 0;
  ICINFO info{};
  // ICInfo returns false once the index passes the end of the table, which ends the loop.
  for (; ICInfo(ICTYPE_VIDEO, index, &info); ++index) {
    EXPECT_EQ(info.fccType, ICTYPE_VIDEO);
    EXPECT_EQ(info.fccHandler, table.at(index)->code());
    EXPECT_LE(table.at(index)->shortName().size(), 16u);
    // szName need not end in a terminator when a name fills all 16 characters, so strnlen bounds
    // the read.
    EXPECT_EQ(std::string(info.szName, strnlen(info.szName, 16)), table.at(index)->shortName());
  }
  EXPECT_EQ(index, table.size());
  for (const char* code : {"MJPG", "H264", "FFV1", "MRLE"}) {
    EXPECT_NE(table.find(mmioStringToFOURCCA(code)), nullptr) << code;
  }
  // A type other than ICTYPE_VIDEO finds nothing, even at index 0.
  EXPECT_FALSE(ICInfo(mmioStringToFOURCCA("vidx"), 0, &info));
}

TEST(CompressorManager, OpensByExactCodeAndClosesSafely) {
  EXPECT_EQ(ICOpen(ICTYPE_VIDEO, mmioStringToFOURCCA("mjpg"), ICMODE_QUERY), 0u);  // case counts
  EXPECT_EQ(ICOpen(ICTYPE_VIDEO, mmioStringToFOURCCA("NONE"), ICMODE_QUERY), 0u);
  const HIC ic = ICOpen(ICTYPE_VIDEO, mmioStringToFOURCCA("MJPG"), ICMODE_QUERY);
  ASSERT_NE(ic, 0u);
  ICINFO info{};
  // ICGetInfo returns a positive value while the handle is open and 0 once it is closed.
  EXPECT_GT(ICGetInfo(ic, &info, 568), 0);
  EXPECT_EQ(std::string(info.szName), "Motion JPEG");
  EXPECT_EQ(ICClose(ic), ICERR_OK);
  EXPECT_NE(ICClose(ic), ICERR_OK);  // already closed: refused, nothing else happens
  ICClose(0);
  EXPECT_EQ(ICGetInfo(ic, &info, 568), 0);
  // A closed handle is refused, even with null formats.
  EXPECT_NE(ICCompressQuery(ic, nullptr, nullptr), ICERR_OK);
}

TEST(CompressorManager, LocateAndQueryFollowTheFrameFormat) {
  struct Case {
    const char* code;
    int w, h, bits;
    bool accepted;
  };
  // H.264 refuses an odd width, 8 bits and 640 by 479 at 32 bits; Motion JPEG takes odd sizes at
  // 32 bits but not 8; a zero width or a negative height is refused by every entry.
  const Case cases[] = {
      {"H264", 640, 480, 24, true}, {"H264", 641, 480, 24, false}, {"H264", 640, 479, 32, false},
      {"H264", 640, 480, 8, false}, {"MJPG", 641, 479, 32, true},  {"MJPG", 64, 48, 8, false},
      {"FFV1", 64, 48, 8, true},    {"MRLE", 64, 48, 4, true},     {"MRLE", 64, 48, 24, false},
      {"MRLE", 0, 48, 8, false},    {"MJPG", 64, -48, 24, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " " + std::to_string(c.w) + "x" + std::to_string(c.h) +
                 " at " + std::to_string(c.bits));
    const BITMAPINFOHEADER in = format(c.w, c.h, c.bits);
    // ICLocate returns 0 when the entry refuses the format; the Handle closes whatever it got, 0
    // included.
    const Handle located{ICLocate(ICTYPE_VIDEO, mmioStringToFOURCCA(c.code), &in, nullptr, ICMODE_COMPRESS)};
    // Locating and querying must agree on every case.
    EXPECT_EQ(located.ic != 0, c.accepted);
    const Handle opened{ICOpen(ICTYPE_VIDEO, mmioStringToFOURCCA(c.code), ICMODE_QUERY)};
    ASSERT_NE(opened.ic, 0u);
    EXPECT_EQ(ICCompressQuery(opened.ic, &in, nullptr) == ICERR_OK, c.accepted);
  }
}

// Settings live in the process-wide table, so every MJPG and H.264 choice is saved by code plus
// item name before each test and put back after it.
class CompressorSettingsChoice : public ::testing::Test {
 protected:
  void TearDown() override {
    // Settings last for the program's run: put back what the tests changed.
    for (const char* code : {"MJPG", "H264"}) {
      auto& items = codecs::CompressorTable::instance().find(mmioStringToFOURCCA(code))->settings().items();
      for (auto& item : items) item.current = saved_[code + item.name];
    }
  }
  void SetUp() override {
    for (const char* code : {"MJPG", "H264"}) {
      for (const auto& item : codecs::CompressorTable::instance().find(mmioStringToFOURCCA(code))->settings().items()) {
        saved_[code + item.name] = item.current;
      }
    }
  }
  std::map<std::string, int> saved_;
};

TEST_F(CompressorSettingsChoice, ChangesWhatTheNextEncoderUses) {
  const Handle mjpg{ICOpen(ICTYPE_VIDEO, mmioStringToFOURCCA("MJPG"), ICMODE_QUERY)};
  EXPECT_TRUE(ICQueryConfigure(mjpg.ic));
  int owner = 0;
  EXPECT_EQ(ICConfigure(mjpg.ic, &owner), ICERR_UNSUPPORTED);  // the engine draws no dialog
  // Handle 0 gives its own error value, not the unsupported code returned for an open handle.
  EXPECT_EQ(ICConfigure(0, &owner), -8);
  auto& entry = *codecs::CompressorTable::instance().find(std::string("MJPG"));
  codecs::CompressorSettings edited = entry.settings();
  for (auto& item : edited.items()) {
    if (item.name == "Chroma subsampling") item.current = 2;  // 4:4:4
  }
  // takeChoices copies the edited choices back into the table's entry.
  entry.settings().takeChoices(edited);
  EXPECT_EQ(entry.settings().value("Chroma subsampling"), "4:4:4");
  // One frame encoded through the same entry decodes as full-range 4:4:4, so the next encoder
  // follows the new choice.
  const auto decoded = testing::decodeAll(testing::encodeAll(entry, {testing::testFrame(32, 32, 24, 0)}, 5000));
  EXPECT_EQ(decoded.pixelFormat, AV_PIX_FMT_YUVJ444P);

  const Handle ffv1{ICOpen(ICTYPE_VIDEO, mmioStringToFOURCCA("FFV1"), ICMODE_QUERY)};
  EXPECT_FALSE(ICQueryConfigure(ffv1.ic));
  EXPECT_EQ(codecs::CompressorTable::instance().find(std::string("NONE")), nullptr);
  // Finding by text needs the whole code; a prefix finds nothing.
  EXPECT_EQ(codecs::CompressorTable::instance().find(std::string("MJP")), nullptr);
}

TEST_F(CompressorSettingsChoice, ChoicesOutOfRangeOrOfOtherSettingsAreIgnored) {
  auto& entry = *codecs::CompressorTable::instance().find(std::string("H264"));
  const std::string before = entry.settings().value("Preset");
  codecs::CompressorSettings edited = entry.settings();
  // 99 is past the end of Preset's choices, so that change is ignored while the valid Tune change
  // is taken.
  edited.items()[0].current = 99;
  edited.items()[1].current = 3;  // stillimage
  entry.settings().takeChoices(edited);
  EXPECT_EQ(entry.settings().value("Preset"), before);
  EXPECT_EQ(entry.settings().value("Tune"), "stillimage");
  codecs::CompressorSettings fewer = entry.settings();
  fewer.items().pop_back();
  // A valid new Preset choice in a list that lacks an item is ignored together with the rest of
  // the list.
  fewer.items()[0].current = (fewer.items()[0].current + 1) % int(fewer.items()[0].choices.size());
  entry.settings().takeChoices(fewer);
  EXPECT_EQ(entry.settings().value("Preset"), before);
}

}  // namespace
}  // namespace moravel
