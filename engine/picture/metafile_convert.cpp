#include "engine/picture/metafile_convert.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

extern "C" {
#include <emf2svg.h>
#include <libwmf/api.h>
#include <libwmf/ipa.h>
#include <libwmf/font.h>
#include <libwmf/svg.h>
}

#include "engine/base/riff_bytes.h"
#include "engine/picture/wmf_repair.h"

namespace moravel {
namespace {

using avi::getU16;
using avi::getU32;

struct WmfApiDeleter {
  void operator()(wmfAPI* api) const { wmf_api_destroy(api); }
};

// A metafile's text as XML character data: markup characters as entities, bytes above 127
// as the Latin-1 characters they are read as (character references, so the SVG stays ASCII),
// control characters XML does not allow as spaces.
std::string escapedText(const char* text) {
  std::string out;
  for (const char* at = text; *at != '\0'; ++at) {
    const auto c = static_cast<unsigned char>(*at);
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default:
        if (c >= 0x80) {
          out += "&#" + std::to_string(c) + ";";
        } else if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
          out += ' ';
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

// libwmf's SVG device writes a text's bytes into its <text> element as they stand, so text
// such as "</text><image .../>" would become markup; and it formats them through a printf
// that misreads its arguments once a string outgrows its buffer. So the device gets a short
// marker for each text instead, and the texts, escaped here and only here, replace the
// markers once the SVG is complete. Nothing else of the file reaches the SVG as text.
class TextEscaping {
 public:
  void install(wmfAPI* api) {
    auto* functions = static_cast<wmfFunctionReference*>(api->function_reference);
    deviceDrawText_ = functions->draw_text;
    functions->draw_text = &TextEscaping::drawText;
    api->user_data = this;
  }

  // The device's SVG with every marker replaced by its text.
  std::string withTexts(const char* svg, std::size_t length) const {
    const std::string_view in(svg, length);
    std::string out;
    out.reserve(length);
    std::size_t at = 0;
    for (std::size_t found; (found = in.find(kMarker, at)) != std::string_view::npos;) {
      out.append(svg + at, found - at);
      std::size_t end = found + kMarker.size(), index = 0;
      while (end < length && svg[end] >= '0' && svg[end] <= '9' && index < texts_.size()) {
        index = index * 10 + static_cast<std::size_t>(svg[end++] - '0');
      }
      if (end < length && svg[end] == '#' && index < texts_.size()) {
        out += texts_[index];
        ++end;
      }
      at = end;
    }
    out.append(svg + at, length - at);
    return out;
  }

 private:
  static constexpr std::string_view kMarker = "#MORAVEL-TEXT-";

  static void drawText(wmfAPI* api, wmfDrawText_t* text) {
    auto* self = static_cast<TextEscaping*>(api->user_data);
    if (!text->str) return;
    try {  // called from C: nothing may escape
      std::string marker = std::string(kMarker) + std::to_string(self->texts_.size()) + "#";
      self->texts_.push_back(escapedText(text->str));
      wmfDrawText_t copy = *text;
      copy.str = marker.data();
      self->deviceDrawText_(api, &copy);
    } catch (...) {
    }
  }

  void (*deviceDrawText_)(wmfAPI*, wmfDrawText_t*) = nullptr;
  std::vector<std::string> texts_;  // escaped, in the order drawn
};

}  // namespace

std::string emfToSvg(const std::uint8_t* data, std::size_t size) {
  generatorOptions options{};
  options.nameSpace = const_cast<char*>("");
  options.verbose = false;
  options.emfplus = true;
  options.svgDelimiter = true;
  char* out = nullptr;
  std::size_t outSize = 0;
  std::vector<char> copy(data, data + size);  // the converter takes a mutable buffer
  const int ok = emf2svg(copy.data(), copy.size(), &out, &outSize, &options);
  const std::unique_ptr<char, decltype(&std::free)> owned(out, &std::free);
  if (!ok || !out || outSize == 0) return {};
  return std::string(out, outSize);
}

struct WmfConverter::State {
  TextEscaping escaping;  // outlives the API object, which points at it
  std::unique_ptr<wmfAPI, WmfApiDeleter> api;
  std::vector<wmfFont> fonts;  // mapped ahead; libwmf keeps pointers into their names
  std::vector<std::string> fontNames;
};

WmfConverter::WmfConverter() : state_(std::make_unique<State>()) {
  wmfAPI_Options options{};
  options.function = wmf_svg_function;
  const unsigned long flags =
      WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
  wmfAPI* raw = nullptr;
  if (wmf_api_create(&raw, flags, &options) != wmf_E_None) {
    if (raw) wmf_api_destroy(raw);
    return;
  }
  state_->api.reset(raw);
  state_->escaping.install(raw);
}

WmfConverter::~WmfConverter() = default;

void WmfConverter::loadFonts(const std::uint8_t* bytes, std::size_t length) {
  if (!state_->api) return;
  // The records as libwmf will see them.
  std::vector<std::uint8_t> repaired(bytes, bytes + length);
  repairForLibwmf(repaired);
  const std::uint8_t* const data = repaired.data();
  const std::size_t size = repaired.size();
  // META_CREATEFONTINDIRECT: height, width, escapement, orientation, weight (words), italic,
  // underline, strike-out, character set, precisions, quality, pitch and family (bytes), then
  // the face name up to its end. Each is mapped as it stands (a face the font map does not
  // know, an empty one among them, maps to libwmf's default face in that style).
  constexpr std::uint16_t kCreateFont = 0x02FB;
  std::vector<std::pair<std::string, std::pair<std::uint16_t, bool>>> wanted;
  std::size_t at = size >= 22 && getU32(data) == 0x9AC6CDD7 ? 22 : 0;
  at = size >= at + 18 ? at + static_cast<std::size_t>(getU16(data + at + 2)) * 2 : size;  // the header's words
  while (at + 6 <= size) {
    const std::uint64_t recordBytes = std::uint64_t{getU32(data + at)} * 2;
    if (recordBytes < 6 || recordBytes > size - at) break;
    const std::uint16_t function = getU16(data + at + 4);
    if (function == kCreateFont && recordBytes > 6 + 18) {
      const std::uint8_t* params = data + at + 6;
      const std::size_t nameRoom = static_cast<std::size_t>(recordBytes) - 6 - 18;
      const auto* name = reinterpret_cast<const char*>(params + 18);
      const std::pair<std::uint16_t, bool> style{getU16(params + 8), params[10] != 0};
      const std::pair<std::string, std::pair<std::uint16_t, bool>> font{std::string(name, strnlen(name, nameRoom)), style};
      if (wanted.size() < 256 && std::find(wanted.begin(), wanted.end(), font) == wanted.end()) wanted.push_back(font);
    }
    at += static_cast<std::size_t>(recordBytes);
  }
  // libwmf's default font, upright and regular, is mapped as it starts to play (and reads
  // its font maps then); text drawn before any font is chosen uses it. Its other styles are
  // not read: each font read and parsed here costs about a millisecond of every picture.
  wanted.insert(wanted.begin(), {"Times New Roman", {400, false}});
  auto* fontData = static_cast<wmfFontData*>(state_->api->font_data);
  if (fontData == nullptr || fontData->map == nullptr) return;
  state_->fontNames.reserve(wanted.size());
  state_->fonts.reserve(wanted.size());
  for (const auto& [name, style] : wanted) {
    state_->fontNames.push_back(name);
    wmfFont font{};
    font.lfWeight = style.first;
    font.lfItalic = style.second ? 1 : 0;
    font.lfFaceName = state_->fontNames.back().data();
    state_->fonts.push_back(font);
    fontData->map(state_->api.get(), &state_->fonts.back());
  }
}

std::string WmfConverter::convert(const std::uint8_t* data, std::size_t size) {
  wmfAPI* const api = state_->api.get();
  if (!api) return {};
  std::vector<unsigned char> copy(data, data + size);
  repairForLibwmf(copy);
  wmfD_Rect bbox{};
  if (wmf_mem_open(api, copy.data(), static_cast<long>(copy.size())) != wmf_E_None ||
      wmf_scan(api, 0, &bbox) != wmf_E_None) {
    return {};
  }
  unsigned int width = 0, height = 0;
  if (wmf_display_size(api, &width, &height, 96, 96) != wmf_E_None || width == 0 || height == 0) {
    return {};
  }
  wmf_svg_t* svg = WMF_SVG_GetData(api);
  svg->out = wmf_stream_create(api, nullptr);  // into memory
  svg->Description = const_cast<char*>("Moravel");
  svg->bbox = bbox;
  svg->width = width;
  svg->height = height;
  svg->flags |= WMF_SVG_INLINE_IMAGES;
  const wmf_error_t played = wmf_play(api, 0, &bbox);
  char* text = nullptr;
  unsigned long length = 0;
  wmf_stream_destroy(api, svg->out, &text, &length);  // text stays libwmf's, freed with api
  if (played != wmf_E_None || !text || length == 0) return {};
  std::string result;
  const std::int32_t size2[2] = {static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
  result.append(reinterpret_cast<const char*>(size2), sizeof size2);
  result.append(state_->escaping.withTexts(text, length));
  return result;
}

std::string wmfToSvg(const std::uint8_t* data, std::size_t size) {
  WmfConverter converter;
  return converter.convert(data, size);
}

}  // namespace moravel
