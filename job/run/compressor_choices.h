// The compressors a job can record with: for a frame size and pixel depth, the entries of
// the writer's compressor list as values. Entry 0 is always "No Compression" (empty code).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/frame/pixel_format.h"

namespace moravel::run {

struct CompressorChoice {
  std::string code;  // four characters; empty for no compression
  std::string name;

  bool operator==(const CompressorChoice&) const = default;
};

// The list the writer offers for frames of this size and depth, in its order.
std::vector<CompressorChoice> compressorChoices(std::int32_t width, std::int32_t height, TPixelFormat format);

// The code at a position of the list: empty for entry 0 or a position the list lacks.
std::string compressorCodeAt(const std::vector<CompressorChoice>& choices, std::int32_t position);

// The position of the entry with this code; 0 for an empty code, nothing when the list lacks it.
std::optional<std::int32_t> compressorPositionOf(const std::vector<CompressorChoice>& choices, const std::string& code);

}  // namespace moravel::run
