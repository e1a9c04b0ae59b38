/*
 * Reads the little-endian fields of a wave format: tag, channels, rate and block alignment. For
 * the extensible form it swaps in the tag carried by its sub-format GUID. It then derives the
 * bytes per sample and chooses an encoding from tag and width. Each early return leaves the
 * encoding Unsupported.
 */
#include "engine/audio/sample_layout.h"

#include <algorithm>
#include <limits>

#include "engine/avi/avi_types.h"

namespace moravel::audio {
namespace {

std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
// Byte 3 is widened before the shift so its top bit cannot land in an int's sign bit.
std::uint32_t u32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The tail shared by the sub-format GUIDs that stand for a plain format tag: the tag is the
// GUID's first field, followed by -0000-0010-8000-00AA00389B71 in stored byte order.
constexpr std::uint8_t kTagGuidTail[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// A plain format's fixed fields take 16 bytes and the extensible form takes 40, with its
// sub-format GUID at byte 24.
constexpr std::size_t kPlainFormatSize = 16;
constexpr std::size_t kExtensibleFormatSize = 40;
constexpr std::size_t kSubFormatOffset = 24;

SampleEncoding encodingOf(std::uint16_t tag, int bytesPerSample) {
  switch (tag) {
    case avi::WAVE_FORMAT_PCM:
      if (bytesPerSample == 1) return SampleEncoding::Unsigned8;
      // 16-, 24- and 32-bit containers all decode through the same SignedInt path.
      if (bytesPerSample >= 2 && bytesPerSample <= 4) return SampleEncoding::SignedInt;
      return SampleEncoding::Unsupported;
    case avi::WAVE_FORMAT_IEEE_FLOAT:
      return bytesPerSample == 4 || bytesPerSample == 8 ? SampleEncoding::Float : SampleEncoding::Unsupported;
    case 6:  // WAVE_FORMAT_ALAW
      return bytesPerSample == 1 ? SampleEncoding::ALaw : SampleEncoding::Unsupported;
    case 7:  // WAVE_FORMAT_MULAW
      return bytesPerSample == 1 ? SampleEncoding::MuLaw : SampleEncoding::Unsupported;
    default:
      return SampleEncoding::Unsupported;
  }
}

}  // namespace

SampleLayout describeSamples(const std::uint8_t* format, std::size_t size) {
  SampleLayout layout;
  if (format == nullptr || size < kPlainFormatSize) return layout;
  layout.formatTag = u16(format);
  layout.channels = u16(format + 2);
  // The rate is clamped so that one above INT_MAX cannot wrap to a negative int.
  layout.sampleRate = static_cast<int>(std::min<std::uint32_t>(u32(format + 4), std::numeric_limits<int>::max()));
  layout.blockAlign = u16(format + 12);
  if (layout.formatTag == avi::WAVE_FORMAT_EXTENSIBLE) {
    const std::uint8_t* guid = format + kSubFormatOffset;
    // Only a GUID whose first field fits in 16 bits and whose other 12 bytes match the shared tail
    // names a plain tag. Any other sub-format stays Unsupported, with formatTag left as the
    // extensible tag.
    if (size < kExtensibleFormatSize || u32(guid) > 0xFFFF || !std::equal(guid + 4, guid + 16, kTagGuidTail)) {
      return layout;
    }
    layout.formatTag = static_cast<std::uint16_t>(u32(guid));
  }
  // This guards the division below and rejects frames that do not split evenly. For example,
  // blockAlign 6 with 2 channels gives 3-byte samples, while blockAlign 5 with 2 channels stops
  // here.
  if (layout.channels == 0 || layout.sampleRate == 0 || layout.blockAlign % layout.channels != 0) return layout;
  layout.bytesPerSample = layout.blockAlign / layout.channels;
  layout.encoding = encodingOf(layout.formatTag, layout.bytesPerSample);
  return layout;
}

}  // namespace moravel::audio
