// Metafiles turned into SVG by the packaged converters: enhanced metafiles by libemf2svg,
// plain metafiles by libwmf's SVG device. These run in the calling process; the picture
// loader has moravel-decoder call them in its sandbox (runIsolated). No Qt here: the decoder
// program that runs them loads only the converters' own libraries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace moravel {

// The SVG text, or empty when the converter refused the data.
std::string emfToSvg(const std::uint8_t* data, std::size_t size);
// The SVG text preceded by the picture's size at 96 pixels per inch as two 32-bit integers,
// or empty when libwmf refused the data. The metafile's text is escaped on its way into the
// SVG (Latin-1, as character references), so the SVG is well-formed ASCII.
std::string wmfToSvg(const std::uint8_t* data, std::size_t size);

// wmfToSvg in two steps, for a process that may open no file once it converts: made, it has
// read libwmf's font maps; loadFonts loads the fonts the metafile's text asks for, judged by
// a walk over its font records only; convert then converts, once, opening nothing more.
class WmfConverter {
 public:
  WmfConverter();
  ~WmfConverter();
  WmfConverter(const WmfConverter&) = delete;
  WmfConverter& operator=(const WmfConverter&) = delete;

  void loadFonts(const std::uint8_t* data, std::size_t size);
  std::string convert(const std::uint8_t* data, std::size_t size);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace moravel
