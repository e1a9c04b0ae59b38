/*
 * Builds WAV test files in memory: pcmTone makes the sample bytes, and writeWav wraps them in a
 * RIFF header. The PcmFormat overload derives the header fields and passes them to the raw
 * overload, which writes whatever values it is given. Every multi-byte field is written
 * little-endian through put16 and put32.
 */
#include "tests/support/wav_fixture.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace moravel::testing {

namespace {

// Writes the low byte first, so 0x1234 becomes 0x34, 0x12.
void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

// Writes a little-endian 32-bit value as two 16-bit halves, low half first.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// Copies exactly four characters, with no terminator.
void putTag(std::vector<std::uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

}  // namespace

std::vector<std::uint8_t> pcmTone(const PcmFormat& format, std::int64_t frames, int seed) {
  std::vector<std::uint8_t> data;
  data.reserve(static_cast<std::size_t>(frames * format.blockAlign()));
  for (std::int64_t f = 0; f < frames; ++f) {
    for (int c = 0; c < format.channels; ++c) {
      // A sawtooth of a period that is no power of two, offset per channel and clip, kept
      // well away from the near-silent values of the gap filling.
      const int phase = static_cast<int>((f * (3 + c) + seed * 101) % 997);
      // phase stays in 0..996, so 8-bit samples land in 20..235 and 16-bit ones in 1000..29884,
      // less seed*7; for example, f=2, c=1 and seed 0 give phase 8 and the sample 1232.
      if (format.bits == 8) {
        data.push_back(static_cast<std::uint8_t>(20 + phase % 216));
      } else {
        put16(data, static_cast<std::uint16_t>(static_cast<std::int16_t>(1000 + phase * 29 - seed * 7)));
      }
    }
  }
  return data;
}

void writeWav(const std::string& path, const PcmFormat& format, const std::vector<std::uint8_t>& data) {
  RawWaveFormat raw;
  raw.channels = static_cast<std::uint16_t>(format.channels);
  raw.rate = static_cast<std::uint32_t>(format.rate);
  // The byte rate is derived rather than taken from the caller: 44100 Hz stereo 16-bit gives
  // 44100*4 = 176400.
  raw.byteRate = static_cast<std::uint32_t>(format.rate * format.blockAlign());
  raw.blockAlign = static_cast<std::uint16_t>(format.blockAlign());
  raw.bits = static_cast<std::uint16_t>(format.bits);
  writeWav(path, raw, data);
}

void writeWav(const std::string& path, const RawWaveFormat& format, const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> file;
  putTag(file, "RIFF");
  // 36 counts "WAVE", the 24-byte fmt chunk and the 8-byte data header; an odd data size also
  // counts its pad byte.
  put32(file, static_cast<std::uint32_t>(36 + data.size() + (data.size() & 1)));
  putTag(file, "WAVE");
  putTag(file, "fmt ");
  put32(file, 16);
  put16(file, format.tag);
  put16(file, format.channels);
  put32(file, format.rate);
  put32(file, format.byteRate);
  put16(file, format.blockAlign);
  put16(file, format.bits);
  putTag(file, "data");
  // The data chunk's size leaves out the pad byte.
  put32(file, static_cast<std::uint32_t>(data.size()));
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  if (data.size() & 1) out.put('\0');
  // The stream is checked once, after every write, so a failed open also throws.
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::vector<std::uint8_t> readFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace moravel::testing
