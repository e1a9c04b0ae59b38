/*
 * Checks the INI reader and writer. parse turns text into sections of key/value entries, which
 * section, value and number look up regardless of case; toText writes them back and refuses values
 * that would break a line. parseWholeNumber is checked on its own, and IniLimits caps the bytes,
 * lines, sections and entries that parse accepts, each refusal being an IniFormatError that names
 * its reason.
 */
#include "job/project/ini_document.h"

#include <gtest/gtest.h>

#include "job/project/ini_error.h"

namespace moravel::project {
namespace {

// Entries before any section, comment lines and lines without '=' are dropped. Keys and section
// names are trimmed, and values are split at the first '=' and kept as they stand.
TEST(IniDocument, ReadsTheLayoutRegardlessOfCaseAndLineEnds) {
  const IniDocument ini = IniDocument::parse(
      "\xEF\xBB\xBF"
      "orphan=ignored\r\n"
      "[images]\r\n"
      "; a comment\r\n"
      "2=/b c/d=e.jpg \r\n"
      "no equals sign here\r\n"
      "  1 =/a.jpg\r\n"
      "[ SETTINGS ]\n"
      "width=640\n"
      "Width=999\n"
      "MusicPath=\n"
      "[Settings]\n"
      "Height=480\n");
  const IniSection* images = ini.section("Images");
  ASSERT_NE(images, nullptr);
  ASSERT_EQ(images->entries.size(), 2u);
  EXPECT_EQ(images->entries[0].key, "2");
  EXPECT_EQ(images->entries[0].value, "/b c/d=e.jpg ");  // the rest of the line, as it stands
  EXPECT_EQ(images->entries[1].key, "1");
  EXPECT_EQ(images->entries[1].value, "/a.jpg");
  // Keys match regardless of case, so the later Width=999 is a repeat and is passed over.
  EXPECT_EQ(ini.number("Settings", "WIDTH"), 640);  // the first of a repeated key
  EXPECT_EQ(ini.value("settings", "musicpath"), "");
  // The second [Settings] header adds nothing: Height under it is not found.
  EXPECT_EQ(ini.value("Settings", "Height"), std::nullopt);  // only the first section counts
  EXPECT_EQ(ini.value("Nowhere", "Width"), std::nullopt);
}

TEST(IniDocument, MatchesNonAsciiNamesRegardlessOfCase) {
  const IniDocument ini = IniDocument::parse("[Фото]\nКлюч=1\n");
  EXPECT_EQ(ini.number("ФОТО", "ключ"), 1);
}

// Numbers may be decimal, or hexadecimal after $ or 0x, signed and with spaces trimmed. Hex reads
// 32 bits as they stand, so $FFFFFFFF is -1, while decimal outside int32 is refused.
TEST(IniDocument, ReadsWholeNumbersInDecimalAndHexadecimal) {
  const struct {
    const char* text;
    std::optional<std::int32_t> expected;
  } rows[] = {
      {"800", 800},         {" 42 ", 42},          {"-5", -5},           {"+7", 7},
      {"$FF", 255},         {"0x1f", 31},          {"0X10", 16},         {"-$10", -16},
      {"$FFFFFFFF", -1},    {"2147483647", 2147483647},                  {"-2147483648", INT32_MIN},
      {"2147483648", {}},   {"99999999999999999999", {}},                {"$123456789", {}},
      {"", {}},             {"  ", {}},            {"12a", {}},          {"1.5", {}},
      {"$", {}},            {"0x", {}},            {"--1", {}},          {"1 2", {}},
      {"$G", {}},           {"٣", {}},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(parseWholeNumber(row.text), row.expected) << '"' << row.text << '"';
  }
}

TEST(IniDocument, WritesWhatItReadsAndRefusesLineBreaks) {
  IniDocument ini;
  ini.addSection("Images").entries = {{"1", " /x y.jpg"}, {"2", "/ü.bmp"}};
  ini.addSection("Settings").entries = {{"Time", ""}};
  const std::string text = ini.toText();
  EXPECT_EQ(text, "[Images]\n1= /x y.jpg\n2=/ü.bmp\n[Settings]\nTime=\n");
  EXPECT_EQ(IniDocument::parse(text).toText(), text);

  // A line break in a value would write a line of its own, here Width=9999, so LF, CR and NUL
  // throw. The NUL string is built with its length of 4 so that the byte stays in it.
  for (const std::string& bad : {std::string("/a\nWidth=9999.jpg"), std::string("/a\r.jpg"), std::string("/a\0b", 4)}) {
    IniDocument hostile;
    hostile.addSection("Images").entries = {{"1", bad}};
    EXPECT_THROW(hostile.toText(), IniFormatError);
  }
}

TEST(IniDocument, RefusesTextBeyondItsLimits) {
  IniLimits small;
  small.maxFileBytes = 100;
  small.maxLineBytes = 20;
  small.maxSections = 2;
  small.maxEntries = 3;
  const struct {
    std::string text;
    const char* reason;
  } rows[] = {
      {std::string(101, 'x'), "more than the 100 allowed"},
      {"[A]\nk=" + std::string(30, 'v') + "\n", "line 2 is longer than 20 bytes"},
      {"[A]\n[B]\n[C]\n", "more than 2 sections"},
      {"[A]\n1=a\n2=b\n3=c\n4=d\n", "more than 3 entries"},
      {std::string("[A]\n1=a\0b\n", 10), "NUL byte at offset 7"},
  };
  // Each row breaks one limit, and the message must hold that limit's reason. For example, the NUL
  // follows the seven bytes "[A]", the line end and "1=a", so it sits at offset 7.
  for (const auto& row : rows) {
    try {
      IniDocument::parse(row.text, small);
      ADD_FAILURE() << "accepted: " << row.reason;
    } catch (const IniFormatError& e) {
      EXPECT_NE(std::string(e.what()).find(row.reason), std::string::npos) << e.what();
    }
  }
  // Input at the limits is not past them: two sections and three entries in all pass.
  EXPECT_NO_THROW(IniDocument::parse("[A]\n1=a\n[B]\n2=b\n3=c\n", small));
}

}  // namespace
}  // namespace moravel::project
