// RIFF WAVE files as they are found: chunks are walked by their own sizes from the start of
// the file (the RIFF size is often wrong), the first `fmt ` and the `data` after it count,
// everything else is skipped. The file shows one audio stream whose samples are blocks.
#include <algorithm>

#include "engine/avi/read_core.h"
#include "engine/base/riff_bytes.h"

namespace moravel::avi {
namespace {

bool plausibleId(const std::uint8_t* b) {
  return std::all_of(b, b + 4, [](std::uint8_t c) { return c >= 0x20 && c <= 0x7E; });
}

// Where the chunk after the one at pos (of the given size) starts. Chunks are padded to an
// even length; some writers forget the pad byte after an odd-sized chunk, which shows as a
// chunk id that is no text at the padded place but is one a byte earlier.
std::uint64_t nextChunk(ByteSource& src, std::uint64_t pos, std::uint32_t size) {
  const std::uint64_t unpadded = pos + 8 + size;
  if (size % 2 == 0) return unpadded;
  std::uint8_t b[5];
  if (src.readAt(unpadded, b, 5) && !plausibleId(b + 1) && plausibleId(b)) return unpadded;
  return unpadded + 1;
}

}  // namespace

HRESULT parseWave(ReadCore& core) {
  ByteSource& src = *core.source;
  const std::uint64_t end = src.size();
  std::vector<std::uint8_t> format;
  bool failed = false;
  ChunkHeader h;
  for (std::uint64_t pos = 12; readChunkHeader(src, pos, end, h, failed);
       pos = nextChunk(src, pos, h.size)) {
    if (h.id == fcc("fmt ") && format.empty()) {
      if (h.size < 16 || h.size > kMaxFormatChunk || h.size > end - pos - 8) return AVIERR_BADFORMAT;
      format.resize(h.size);
      if (!src.readAt(pos + 8, format.data(), h.size)) return AVIERR_FILEREAD;
      continue;
    }
    if (h.id != fcc("data")) continue;
    if (format.empty()) return AVIERR_BADFORMAT;  // sound before its format

    const std::uint16_t tag = getU16(format.data());
    const std::uint16_t channels = getU16(format.data() + 2);
    const std::uint32_t samplesPerSec = getU32(format.data() + 4);
    std::uint32_t avgBytes = getU32(format.data() + 8);
    const std::uint16_t blockAlign = getU16(format.data() + 12);
    if (channels == 0 || samplesPerSec == 0 || blockAlign == 0) return AVIERR_BADFORMAT;
    // The extensible form names its real format in the extension, which must be there.
    if (tag == WAVE_FORMAT_EXTENSIBLE && (format.size() < 40 || getU16(format.data() + 16) < 22))
      return AVIERR_BADFORMAT;
    if (avgBytes == 0) avgBytes = samplesPerSec * blockAlign;

    // A size of 0 or 0xFFFFFFFF (a recording never finished) means "to the end of the file";
    // one running past the end is cut to it.
    const std::uint64_t dataPos = pos + 8;
    const std::uint64_t available = end - dataPos;
    std::uint64_t bytes = (h.size == 0 || h.size == 0xFFFFFFFFu) ? available : std::min<std::uint64_t>(h.size, available);
    const std::uint64_t blocks = std::min<std::uint64_t>(bytes / blockAlign, 0x7FFFFFFF);
    bytes = blocks * blockAlign;

    ReadStreamDesc d;
    d.info.fccType = streamtypeAUDIO;
    d.info.dwScale = blockAlign;
    d.info.dwRate = avgBytes;
    d.info.dwSampleSize = blockAlign;
    d.info.dwLength = static_cast<std::uint32_t>(blocks);
    d.info.dwQuality = 0xFFFFFFFFu;
    d.info.dwSuggestedBufferSize = std::min<std::uint32_t>(avgBytes, static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes, 0xFFFFFFFFu)));
    d.format = std::move(format);
    d.table = SampleTable(blockAlign);
    // One table entry per 1 GiB keeps each entry's size within 32 bits.
    const std::uint64_t piece = (std::uint64_t{1} << 30) / blockAlign * blockAlign;
    for (std::uint64_t at = 0; at < bytes; at += piece) {
      d.table.add(dataPos + at, static_cast<std::uint32_t>(std::min(piece, bytes - at)), true);
    }
    core.streams.push_back(std::move(d));
    return AVIERR_OK;
  }
  return failed ? AVIERR_FILEREAD : AVIERR_BADFORMAT;
}

}  // namespace moravel::avi
