// The compressors a job can record with. For AVI: for a frame size and pixel depth, the
// entries of the writer's compressor list as values; entry 0 is "No Compression" (empty
// code). For MP4, WebM and MKV: the codes the kind carries, its default first.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/container/container_kind.h"
#include "engine/frame/pixel_format.h"

namespace moravel::run {

struct CompressorChoice {
  std::string code;  // four characters; empty for no compression
  std::string name;

  bool operator==(const CompressorChoice&) const = default;
};

// The list offered for a file of kind container; for AVI, the one the writer offers for
// frames of this size and depth, in its order.
std::vector<CompressorChoice> compressorChoices(std::int32_t width, std::int32_t height, TPixelFormat format,
                                                ContainerKind container = ContainerKind::Avi);

// The code at a position of the list: empty for a position the list lacks (and for AVI's
// entry 0).
std::string compressorCodeAt(const std::vector<CompressorChoice>& choices, std::int32_t position);

// The position of the entry with this code; 0 for an empty code (no compression, or the
// kind's default first in its list), nothing when the list lacks it.
std::optional<std::int32_t> compressorPositionOf(const std::vector<CompressorChoice>& choices, const std::string& code);

// The code of the entry that code names, in any letter case ("mjpg" gives "MJPG"; an entry
// spelt exactly as given comes first); empty for an empty code; nothing when the list lacks it.
std::optional<std::string> compressorCodeMatching(const std::vector<CompressorChoice>& choices, const std::string& code);

}  // namespace moravel::run
