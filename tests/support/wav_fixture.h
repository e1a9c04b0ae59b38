// WAV files made on the spot for tests: plain PCM with a 16-byte format chunk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace moravel::testing {

struct PcmFormat {
  int channels = 2;
  int rate = 44100;
  int bits = 16;  // 8 (unsigned) or 16 (signed)
  int blockAlign() const { return channels * bits / 8; }
};

// frames sample frames of a tone whose samples differ from frame to frame and channel to
// channel (never silence), as the bytes of a data chunk. seed makes different clips differ.
std::vector<std::uint8_t> pcmTone(const PcmFormat& format, std::int64_t frames, int seed = 0);

// Writes a RIFF WAVE file holding data in format.
void writeWav(const std::string& path, const PcmFormat& format, const std::vector<std::uint8_t>& data);

// The fields of a 16-byte format chunk as they are written, right or wrong.
struct RawWaveFormat {
  std::uint16_t tag = 1;
  std::uint16_t channels = 2;
  std::uint32_t rate = 44100;
  std::uint32_t byteRate = 176400;
  std::uint16_t blockAlign = 4;
  std::uint16_t bits = 16;
};
void writeWav(const std::string& path, const RawWaveFormat& format, const std::vector<std::uint8_t>& data);

// Reads a whole file.
std::vector<std::uint8_t> readFileBytes(const std::string& path);

}  // namespace moravel::testing
