// The headers of enhanced and plain metafiles, read in this process before a converter
// (metafile_convert.h, run by moravel-decoder) sees the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <QSize>

namespace moravel {

// Sizes and sanity of the headers, checked before any converter sees the bytes. They return
// an empty string when the header is usable, otherwise the reason it is not.
struct MetafileHeader {
  QSize natural;  // at 96 pixels per inch; empty when the header does not say
  std::string problem;
};
MetafileHeader readEmfHeader(const std::uint8_t* data, std::size_t size);
MetafileHeader readWmfHeader(const std::uint8_t* data, std::size_t size);

}  // namespace moravel
