// A picture decoded without Qt, and the form in which the decoder child process hands it
// back to the loader: a fixed header (width, height, transparency, the length of a problem's
// text), then either that text or the pixel rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace moravel {

struct DecodedPixels {
  // Why the picture cannot be read ("the file is not a HEIF picture we can read (...)");
  // empty when it can.
  std::string problem;
  int width = 0;
  int height = 0;
  // With transparent parts: pixels B, G, R, A with the colours premultiplied by A. Without:
  // B, G, R, 255.
  bool alpha = false;
  std::vector<std::uint8_t> pixels;  // height rows of width * 4 bytes; empty for a header alone
};

// The size a decoder that shrinks while it decodes gives a picture of natural size drawn at
// wanted: wanted when it is no larger on either axis (and differs), otherwise natural.
struct PixelSize {
  int width = 0;
  int height = 0;
  bool operator==(const PixelSize&) const = default;
};
PixelSize shrunkSize(PixelSize natural, PixelSize wanted);

constexpr std::size_t kPixelsHeaderBytes = 16;
// A problem's text is cut to this many bytes.
constexpr std::size_t kMaxProblemBytes = 1024;

// The header, then the problem's text or the rows.
std::string packDecodedPixels(const DecodedPixels& decoded);

// What a packed result's header says. rows points into the packed bytes.
struct PackedPixels {
  std::string problem;
  int width = 0;
  int height = 0;
  bool alpha = false;  // as DecodedPixels::alpha
  const std::uint8_t* rows = nullptr;  // null when the result holds no rows
};
// Null when the bytes are no result of packDecodedPixels: too short, sizes out of range, or
// rows that are neither absent nor exactly height rows of width * 4 bytes.
std::optional<PackedPixels> unpackDecodedPixels(const std::uint8_t* data, std::size_t size);

}  // namespace moravel
