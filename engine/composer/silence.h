// Near-silent blocks of PCM samples used to fill the gaps of a soundtrack before and
// between clips. Each block holds 16 sample frames for one combination of channel count,
// sample rate and sample width; the table knows 8- and 16-bit PCM, mono and stereo, at
// 11025, 16000, 22050, 32000, 32075, 44100 and 48000 Hz.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/avi/avi_types.h"

namespace moravel {

// Sample frames in every silence block.
constexpr std::size_t kSilenceBlockFrames = 16;

struct SilenceRow {
  std::uint16_t channels;
  std::uint32_t rate;
  std::uint16_t bitsPerSample;
  std::vector<std::uint8_t> bytes;  // 16 frames: 16-bit samples little-endian, L/R interleaved
};

// Every block of the table, in lookup order: stereo 16-bit, stereo 8-bit, mono 16-bit,
// mono 8-bit.
const std::vector<SilenceRow>& SilenceTable();

// The block for the format's nChannels, nSamplesPerSec and wBitsPerSample (the format tag
// is not looked at), or nothing when the table has none for them.
std::optional<std::span<const std::uint8_t>> FindSilenceBlock(const avi::WAVEFORMATEX& format);

}  // namespace moravel
