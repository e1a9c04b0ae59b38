// moravel-decoder: the metafile converters (libwmf, libemf2svg), with the fonts their text
// needs read before the filter goes on. It runs on one thread and may make none.
#include "decoder/works.h"

#include <fontconfig/fontconfig.h>
#include <iconv.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <string>

#include "decoder/font_files.h"
#include "engine/picture/metafile_convert.h"

namespace moravel::decoder {
namespace {

// The character c appended to out as UTF-8.
void appendUtf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// What of an enhanced metafile's records asks for fonts: the face names its fonts ask for
// (EMR_EXTCREATEFONTINDIRECTW records: a LOGFONTW from byte 12, its face name 32 UTF-16 units
// from byte 28 of it), as UTF-8, and whether any record may draw text.
struct EmfText {
  std::vector<std::string> faceNames;
  bool mayDrawText = false;
};
EmfText emfText(const std::vector<std::uint8_t>& input) {
  constexpr std::uint32_t kCreateFont = 82;
  // Text in its records (EMR_EXTTEXTOUTA and W, EMR_POLYTEXTOUTA and W, EMR_SMALLTEXTOUT),
  // and comments, which may hold EMF+ records that draw text.
  constexpr std::uint32_t kTextRecords[] = {83, 84, 96, 97, 108, 70};
  const auto u32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(input[at] | input[at + 1] << 8 | input[at + 2] << 16) |
           static_cast<std::uint32_t>(input[at + 3]) << 24;
  };
  EmfText found;
  std::vector<std::string>& names = found.faceNames;
  std::size_t at = 0;
  for (; at + 8 <= input.size() && names.size() < 64; ) {
    const std::uint32_t type = u32(at), size = u32(at + 4);
    if (size < 8 || size % 4 != 0 || size > input.size() - at) break;
    found.mayDrawText = found.mayDrawText || type == kCreateFont ||
                        std::find(std::begin(kTextRecords), std::end(kTextRecords), type) != std::end(kTextRecords);
    if (type == kCreateFont && size >= 12 + 28 + 64) {
      std::string utf8;
      for (std::size_t i = 0; i < 32; ++i) {
        const std::size_t c = at + 12 + 28 + 2 * i;
        std::uint32_t unit = static_cast<std::uint32_t>(input[c] | input[c + 1] << 8);
        if (unit == 0) break;
        // A surrogate pair's halves joined; a lone half is not a character.
        if (unit >= 0xD800 && unit < 0xE000) {
          const std::uint32_t low = i + 1 < 32 ? static_cast<std::uint32_t>(input[c + 2] | input[c + 3] << 8) : 0;
          if (unit < 0xDC00 && low >= 0xDC00 && low < 0xE000) {
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            ++i;
          } else {
            unit = 0xFFFD;
          }
        }
        appendUtf8(utf8, unit);
      }
      if (!utf8.empty() && std::find(names.begin(), names.end(), utf8) == names.end()) names.push_back(utf8);
    }
    at += size;
  }
  // Records not walked (a damaged one, or past the 64th face) may draw text.
  if (at + 8 <= input.size()) found.mayDrawText = true;
  return found;
}

// The file fontconfig picks for family (null: its default) in that weight and slant, read
// into memory for FreeType now.
void loadFontFile(const char* family, int weight, int slant) {
  FcPattern* pattern = FcPatternCreate();
  if (pattern == nullptr) return;
  if (family) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcPatternAddInteger(pattern, FC_WEIGHT, weight);
  FcPatternAddInteger(pattern, FC_SLANT, slant);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) readFontFile(reinterpret_cast<const char*>(file));
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
}

// libemf2svg converts text between UTF-16, UTF-32, UTF-8 and Latin-1 (iconv reads its table
// of conversions on first use, so that happens here, and the conversions stay open), looks
// fonts up through fontconfig (its configuration and caches read here) and reads the fonts
// it finds with FreeType: those of the metafile's font records, in each weight and slant,
// are read here, and fontconfig's default first, for any other. A metafile that draws no
// text needs none of this (about 5 ms of its start, fontconfig's configuration most of it).
void emfFiles(const std::vector<std::uint8_t>& input) {
  const EmfText text = emfText(input);
  static const char* const kCodes[] = {"UTF-8", "UTF-16LE", "UTF-32LE", "LATIN1"};
  for (const char* to : kCodes) {
    for (const char* from : kCodes) {
      if (to != from) ::iconv_open(to, from);
    }
  }
  if (!text.mayDrawText) return;
  FcInit();
  loadFontFile(nullptr, FC_WEIGHT_REGULAR, FC_SLANT_ROMAN);
  for (const std::string& family : text.faceNames) {
    for (const int weight : {FC_WEIGHT_REGULAR, FC_WEIGHT_BOLD}) {
      for (const int slant : {FC_SLANT_ROMAN, FC_SLANT_ITALIC}) loadFontFile(family.c_str(), weight, slant);
    }
  }
}
std::string emf(const std::vector<std::uint8_t>& input) { return emfToSvg(input.data(), input.size()); }

WmfConverter& wmfConverter() {
  static WmfConverter converter;
  return converter;
}
void wmfFiles(const std::vector<std::uint8_t>& input) { wmfConverter().loadFonts(input.data(), input.size()); }
std::string wmf(const std::vector<std::uint8_t>& input) { return wmfConverter().convert(input.data(), input.size()); }

constexpr std::array<Work, 2> kWorks = {{
    {"emf", emfFiles, emf},
    {"wmf", wmfFiles, wmf},
}};

}  // namespace

const Program& thisProgram() {
  // Fonts not read by now are not read at all.
  static const Program program{kWorks, 1, rlim_t{1} << 30, closeFontFiles};
  return program;
}

}  // namespace moravel::decoder
