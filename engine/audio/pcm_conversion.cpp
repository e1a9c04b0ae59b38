/*
 * Decodes each stored sample to a float in [-1, 1] with decodeSample and writes it out with store
 * in the output format. convertFrames walks the input frames blockAlign bytes apart and, for each
 * frame, either averages all channels into one or copies channels across. Every encoding's decoded
 * value already lies within [-1, 1], so store's 16-bit rounding never leaves the int16 range.
 */
#include "engine/audio/pcm_conversion.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace moravel::audio {
namespace {

float limited(double value) {
  if (std::isnan(value)) return 0.0f;
  return static_cast<float>(std::clamp(value, -1.0, 1.0));
}

// G.711 expansion to the 16-bit range.
int expandALaw(std::uint8_t code) {
  // The XOR flips the even bits, and bit 7 set then means a positive sample. For example, code
  // 0xD5 gives a = 0x80, exponent 0, mantissa 0, magnitude 8, so the result is +8.
  const int a = code ^ 0x55;
  const int exponent = (a >> 4) & 0x07;
  const int mantissa = a & 0x0F;
  const int magnitude = exponent == 0 ? (mantissa << 4) + 8 : ((mantissa << 4) + 0x108) << (exponent - 1);
  return (a & 0x80) != 0 ? magnitude : -magnitude;
}

int expandMuLaw(std::uint8_t code) {
  // Every bit is inverted, and here bit 7 set means a negative sample. Code 0xFF gives magnitude
  // (0x84 << 0) - 0x84 = 0, which is silence. Code 0x80 gives u = 0x7F, exponent 7 and mantissa
  // 15, so magnitude 32124.
  const int u = ~code & 0xFF;
  const int exponent = (u >> 4) & 0x07;
  const int mantissa = u & 0x0F;
  const int magnitude = (((mantissa << 3) + 0x84) << exponent) - 0x84;
  return (u & 0x80) != 0 ? -magnitude : magnitude;
}

void store(OutputSampleFormat format, float value, std::uint8_t* at) {
  if (format == OutputSampleFormat::Float) {
    std::memcpy(at, &value, sizeof value);
    return;
  }
  // Scaling by 32767 maps 1.0 to 32767 and -1.0 to -32767.
  const auto sample = static_cast<std::int16_t>(std::lrint(value * 32767.0f));
  std::memcpy(at, &sample, sizeof sample);
}

}  // namespace

float decodeSample(SampleEncoding encoding, int bytesPerSample, const std::uint8_t* sample) noexcept {
  switch (encoding) {
    case SampleEncoding::Unsigned8:
      // 128 is silence: a byte of 0 gives -1, and 255 gives 127/128.
      return static_cast<float>(sample[0] - 128) / 128.0f;
    case SampleEncoding::SignedInt: {
      // The stored bytes become the top bytes of a 32-bit value, so every width scales alike.
      std::uint32_t bits = 0;
      // For 3-byte samples, byte i lands at bit 8*(1+i). So the bytes 00 00 80 become 0x80000000,
      // which decodes to -1.0.
      for (int i = 0; i < bytesPerSample; ++i) bits |= static_cast<std::uint32_t>(sample[i]) << (8 * (4 - bytesPerSample + i));
      return static_cast<float>(static_cast<double>(static_cast<std::int32_t>(bits)) / 2147483648.0);
    }
    case SampleEncoding::Float:
      if (bytesPerSample == 8) {
        double value;
        std::memcpy(&value, sample, sizeof value);
        return limited(value);
      } else {
        float value;
        std::memcpy(&value, sample, sizeof value);
        return limited(value);
      }
    case SampleEncoding::ALaw:
      return static_cast<float>(expandALaw(sample[0])) / 32768.0f;
    case SampleEncoding::MuLaw:
      return static_cast<float>(expandMuLaw(sample[0])) / 32768.0f;
    case SampleEncoding::Unsupported:
      break;
  }
  // Unsupported, or any value outside the enum, decodes to silence.
  return 0.0f;
}

void convertFrames(const SampleLayout& in, const std::uint8_t* src, std::size_t frames, const OutputLayout& out,
                   std::uint8_t* dst) noexcept {
  const int outSampleBytes = out.format == OutputSampleFormat::Int16 ? 2 : 4;
  const auto sampleAt = [&in](const std::uint8_t* frame, int channel) {
    return decodeSample(in.encoding, in.bytesPerSample, frame + channel * in.bytesPerSample);
  };
  for (std::size_t f = 0; f < frames; ++f, src += in.blockAlign) {
    // Only a mono output from several channels is averaged. Every other pairing copies channel c,
    // or the last input channel when c is past it, so mono to stereo repeats the one channel.
    if (out.channels == 1 && in.channels > 1) {
      double sum = 0.0;
      for (int c = 0; c < in.channels; ++c) sum += sampleAt(src, c);
      store(out.format, limited(sum / in.channels), dst);
      dst += outSampleBytes;
      continue;
    }
    for (int c = 0; c < out.channels; ++c, dst += outSampleBytes) {
      store(out.format, sampleAt(src, std::min(c, in.channels - 1)), dst);
    }
  }
}

}  // namespace moravel::audio
