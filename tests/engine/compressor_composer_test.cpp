// The writer's compressor operations: the list follows the frame format, a choice is made by
// code and refused with the writer left uncompressed, the dialog shows only when there is one.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/avi/avi_services.h"
#include "engine/codecs/compressor.h"
#include "engine/composer/avi_composer.h"

namespace moravel {
namespace {

bool listed(const std::vector<std::string>& list, const std::string& entry) {
  return std::find(list.begin(), list.end(), entry) != list.end();
}

// The list starts with a stale entry so that the test can show ListCompressors clears the list
// before filling it.
std::vector<std::string> listFor(TAviComposer& w) {
  std::vector<std::string> list = {"left over"};
  w.ListCompressors(list);
  return list;
}

// The default writer records at 24 bits; each entry reads as the four-character code, a space and
// the compressor's name.
TEST(CompressorComposer, ListFollowsDepthAndSize) {
  TAviComposer w;
  w.Width = 640;
  w.Height = 480;
  auto list = listFor(w);
  ASSERT_FALSE(list.empty());
  // "No Compression" always comes first, ahead of the table's entries.
  EXPECT_EQ(list[0], "No Compression");
  EXPECT_TRUE(listed(list, "MJPG Motion JPEG"));
  EXPECT_TRUE(listed(list, "H264 H.264 (x264)"));
  EXPECT_FALSE(listed(list, "MRLE Microsoft RLE"));
  EXPECT_FALSE(listed(list, "left over"));

  // At 8 bits, Motion JPEG drops out while the run-length and FFV1 entries are offered.
  w.setPixelFormat(TPixelFormat::pf8bit);
  list = listFor(w);
  EXPECT_FALSE(listed(list, "MJPG Motion JPEG"));
  EXPECT_TRUE(listed(list, "MRLE Microsoft RLE"));
  EXPECT_TRUE(listed(list, "FFV1 FFV1 lossless"));

  w.setPixelFormat(TPixelFormat::pf24bit);
  w.Width = 641;  // odd sizes drop H.264
  list = listFor(w);
  EXPECT_TRUE(listed(list, "MJPG Motion JPEG"));
  EXPECT_FALSE(listed(list, "H264 H.264 (x264)"));
}

// Entries of our own: one listed at two indexes, one with a name longer than 16
// characters, one that takes no frame at all.
class FakeCompressor : public codecs::Compressor {
 public:
  // accepts returns the fixed takes_ for every format, and open always fails with
  // AVIERR_UNSUPPORTED, so these entries can be listed but never record.
  FakeCompressor(const char* code, std::string name, bool takes)
      : code_(avi::mmioStringToFOURCCA(code)), name_(std::move(name)), takes_(takes) {}
  avi::FOURCC code() const override { return code_; }
  std::string shortName() const override { return name_; }
  std::string description() const override { return name_; }
  bool accepts(const avi::BITMAPINFOHEADER&) const override { return takes_; }
  std::unique_ptr<codecs::VideoEncoder> open(const codecs::EncoderParams&, avi::HRESULT& e) override {
    e = avi::AVIERR_UNSUPPORTED;
    return nullptr;
  }

 private:
  avi::FOURCC code_;
  std::string name_;
  bool takes_;
};

TEST(CompressorComposer, ListShowsEveryIndexAndCutsNamesAtSixteen) {
  // The table is shared by the whole process, so the fakes are cut away again with truncate right
  // after listing.
  auto& table = codecs::CompressorTable::instance();
  const std::size_t installed = table.size();
  table.add(std::make_unique<FakeCompressor>("dupl", "Twice", true));
  table.add(std::make_unique<FakeCompressor>("long", "Sixteen chars ok, and more", true));
  table.add(std::make_unique<FakeCompressor>("none", "Takes nothing", false));
  table.add(std::make_unique<FakeCompressor>("dupl", "Twice", true));
  TAviComposer w;
  const auto list = listFor(w);
  table.truncate(installed);
  EXPECT_EQ(std::count(list.begin(), list.end(), "dupl Twice"), 2);
  // The name is cut to its first 16 characters: "Sixteen chars ok" is exactly 16.
  EXPECT_TRUE(listed(list, "long Sixteen chars ok"));
  EXPECT_FALSE(listed(list, "none Takes nothing"));
  EXPECT_EQ(list.back(), "dupl Twice");  // in index order
}

// Only the first four characters of the text are used as the code, so a full list entry selects by
// its code; an empty text selects no compressor.
TEST(CompressorComposer, SelectKeepsFourCharactersAndLeavesNoneOnFailure) {
  TAviComposer w;
  w.Width = 320;
  w.Height = 240;
  w.SelectCompressor("H264 H.264 (x264)");
  EXPECT_EQ(w.compressorCode(), "H264");
  w.SelectCompressor("");
  EXPECT_EQ(w.compressorCode(), "");

  struct Case {
    const char* code;
    const char* message;
  };
  // Codes are case-sensitive, so "mjpg" is not MJPG, and a long text is cut to four characters
  // even in the error message.
  for (const Case& c : {Case{"mjpg", "No compressor for mjpg available"},
                        Case{"ABCDEFG", "No compressor for ABCD available"}}) {
    // MJPG is selected first so that the check below shows a refusal clears the previous choice.
    w.SelectCompressor("MJPG");
    try {
      w.SelectCompressor(c.code);
      ADD_FAILURE() << c.code << " was accepted";
    } catch (const EngineError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    EXPECT_EQ(w.compressorCode(), "");
  }

  // Listed for one format, refused after the size changes.
  w.SelectCompressor("H264");
  // An odd width makes H.264 refuse the choice it took a moment ago, and the writer is left with
  // no compressor.
  w.Width = 321;
  EXPECT_THROW(w.SelectCompressor("H264"), EngineError);
  EXPECT_EQ(w.compressorCode(), "");
}

TEST(CompressorComposer, FourCCToTextKeepsCharacterOrderAndCase) {
  EXPECT_EQ(TAviComposer::FourCCToText(avi::mmioStringToFOURCCA("vidc")), "vidc");
  EXPECT_EQ(TAviComposer::FourCCToText(avi::mmioStringToFOURCCA("MJPG")), "MJPG");
  // A raw value, not built by mmioStringToFOURCCA, must still come out in the expected character
  // order.
  EXPECT_EQ(TAviComposer::FourCCToText(0x64697663u), "cvid");
}

}  // namespace
}  // namespace moravel
