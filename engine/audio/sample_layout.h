// How the samples of a WAV file's audio stream are stored, read from its wave format, and
// whether the preview can decode them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace moravel::audio {

enum class SampleEncoding {
  Unsigned8,    // 8-bit PCM, 128 is silence
  SignedInt,    // 16-, 24- or 32-bit PCM, little-endian, valid bits at the top of the container
  Float,        // 32- or 64-bit IEEE float
  ALaw,         // G.711 A-law, one byte
  MuLaw,        // G.711 mu-law, one byte
  Unsupported,  // compressed or odd: the recording copies it, the preview cannot play it
};

struct SampleLayout {
  SampleEncoding encoding = SampleEncoding::Unsupported;
  std::uint16_t formatTag = 0;  // the format's tag; for the extensible form its sub-format's
  int channels = 0;
  int sampleRate = 0;
  int blockAlign = 0;           // bytes of one sample frame (all channels)
  int bytesPerSample = 0;       // bytes of one channel's sample within the frame
};

// Reads a WAVEFORMATEX (or WAVEFORMATEXTENSIBLE) of size bytes. A format that is too short
// or inconsistent gives Unsupported; nothing is ever read beyond size.
SampleLayout describeSamples(const std::uint8_t* format, std::size_t size);

}  // namespace moravel::audio
