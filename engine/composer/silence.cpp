/*
 * Builds, on first use, a fixed table of 16-frame silence blocks, one row for each channel count,
 * sample rate and sample width, and looks rows up by a format's fields. 16-bit rows are built from
 * lists of sample values, while 8-bit rows repeat one byte value. Each combination appears once in
 * the table.
 */
#include "engine/composer/silence.h"

#include <initializer_list>

namespace moravel {

namespace {

// Each value is cast to int16 and then to uint16, so negatives keep their two's-complement bits,
// and is stored low byte first. For example, -1 becomes FF FF and 6 becomes 06 00. Stereo lists
// hold 32 values and mono lists hold 16, which is 16 frames either way.
SilenceRow row16(std::uint16_t channels, std::uint32_t rate, std::initializer_list<int> samples) {
  SilenceRow r{channels, rate, 16, {}};
  r.bytes.reserve(samples.size() * 2);
  for (const int s : samples) {
    const auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>(s));
    r.bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
    r.bytes.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  return r;
}

// 16 frames times the channel count bytes, all the same value: 32 bytes for stereo and 16 for
// mono.
SilenceRow row8(std::uint16_t channels, std::uint32_t rate, std::uint8_t value) {
  return SilenceRow{channels, rate, 8,
                    std::vector<std::uint8_t>(kSilenceBlockFrames * channels, value)};
}

// No combination of channels, rate and width is listed twice, so the first match FindSilenceBlock
// returns is the only one.
std::vector<SilenceRow> buildTable() {
  std::vector<SilenceRow> t;
  // Stereo 16-bit: left/right pairs.
  t.push_back(row16(2, 44100, {0, 6, 1, 6, 0, 5, 1, 6, 1, 6, 1, 7, 2, 7, 2, 6,
                               2, 8, 3, 7, 3, 8, 2, 8, 4, 7, 4, 8, 4, 9, 4, 9}));
  t.push_back(row16(2, 48000, {0, 6, 1, 7, 0, 6, 1, 7, 1, 7, 1, 7, 2, 7, 2, 7,
                               2, 8, 2, 7, 2, 9, 3, 9, 3, 8, 4, 8, 4, 9, 4, 9}));
  t.push_back(row16(2, 32075, {1, 6, 0, 5, 1, 6, 1, 6, 2, 7, 2, 7, 3, 7, 2, 7,
                               2, 8, 3, 8, 3, 8, 4, 8, 4, 9, 4, 9, 6, 8, 5, 8}));
  t.push_back(row16(2, 32000, {0, 5, 0, 6, 1, 6, 2, 6, 2, 7, 2, 7, 2, 8, 2, 8,
                               2, 8, 3, 8, 3, 9, 4, 9, 5, 9, 5, 9, 4, 9, 5, 9}));
  t.push_back(row16(2, 22050, {-1, 6, 1, 6, 1, 7, 2, 6, 2, 7, 3, 7, 3, 8, 4, 8,
                               5, 9, 4, 9, 5, 9, 5, 9, 5, 10, 7, 10, 7, 10, 6, 10}));
  t.push_back(row16(2, 16000, {-1, 6, 1, 7, 1, 7, 2, 8, 3, 9, 4, 9, 5, 9, 5, 10,
                               5, 10, 6, 11, 7, 10, 7, 10, 8, 10, 8, 10, 9, 10, 9, 9}));
  t.push_back(row16(2, 11025, {1, 6, 1, 7, 2, 8, 3, 8, 4, 9, 6, 9, 6, 11, 6, 10,
                               8, 11, 8, 10, 9, 11, 8, 10, 9, 10, 9, 9, 9, 8, 9, 8}));
  // Stereo 8-bit: one byte value repeated.
  for (const std::uint32_t rate : {48000u, 32075u, 32000u, 22050u, 11025u}) t.push_back(row8(2, rate, 0x80));
  for (const std::uint32_t rate : {44100u, 16000u}) t.push_back(row8(2, rate, 0x7F));
  // Mono 16-bit (there is no block for 32075 Hz).
  t.push_back(row16(1, 48000, {0, 0, 1, 0, 1, 2, 2, 1, 3, 3, 3, 2, 4, 4, 4, 4}));
  t.push_back(row16(1, 44100, {1, 0, 1, 0, 1, 1, 2, 2, 3, 2, 4, 3, 3, 3, 4, 5}));
  t.push_back(row16(1, 32000, {-1, 0, 1, 2, 2, 2, 2, 3, 3, 4, 3, 4, 5, 5, 5, 5}));
  t.push_back(row16(1, 22050, {1, 1, 2, 2, 2, 3, 3, 4, 4, 5, 5, 7, 7, 7, 7, 7}));
  t.push_back(row16(1, 16000, {1, 1, 2, 2, 4, 3, 5, 6, 6, 7, 8, 8, 8, 9, 8, 9}));
  t.push_back(row16(1, 11025, {0, 2, 2, 3, 4, 5, 7, 8, 8, 9, 9, 9, 9, 10, 9, 9}));
  // Mono 8-bit.
  for (const std::uint32_t rate : {48000u, 44100u, 16000u}) t.push_back(row8(1, rate, 0x80));
  for (const std::uint32_t rate : {32075u, 32000u, 22050u, 11025u}) t.push_back(row8(1, rate, 0x7F));
  return t;
}

}  // namespace

// The table is built once, on the first call. Later calls return the same vector.
const std::vector<SilenceRow>& SilenceTable() {
  static const std::vector<SilenceRow> table = buildTable();
  return table;
}

// A linear scan over the table. A format with no row, such as mono 16-bit at 32075 Hz, gets
// nothing, and writeSilence then writes no silence.
std::optional<std::span<const std::uint8_t>> FindSilenceBlock(const avi::WAVEFORMATEX& format) {
  for (const SilenceRow& r : SilenceTable()) {
    if (r.channels == format.nChannels && r.rate == format.nSamplesPerSec &&
        r.bitsPerSample == format.wBitsPerSample) {
      // The span points into the static table, so it stays valid. Its length is 64 bytes for
      // stereo 16-bit, 32 for mono 16-bit or stereo 8-bit, and 16 for mono 8-bit.
      return std::span<const std::uint8_t>(r.bytes);
    }
  }
  return std::nullopt;
}

}  // namespace moravel
