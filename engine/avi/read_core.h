// The parsed description of a file opened for reading: its streams' headers, formats and
// chunk tables. Samples stay in the file and are read on demand.
#pragma once

#include <memory>
#include <vector>

#include "engine/avi/byte_io.h"
#include "engine/avi/file_core.h"
#include "engine/avi/sample_table.h"

namespace moravel::avi {

struct ReadStreamDesc {
  AVISTREAMINFO info;
  std::vector<std::uint8_t> format;
  SampleTable table;
};

class ReadCore : public FileCore {
 public:
  explicit ReadCore(std::shared_ptr<ByteSource> source) : source(std::move(source)) {}
  std::shared_ptr<ByteSource> source;
  std::vector<ReadStreamDesc> streams;
};

// Fill core from a RIFF WAVE / RIFF AVI source whose 12-byte RIFF header was checked.
// Return AVIERR_BADFORMAT for corrupt content and AVIERR_FILEREAD when the source fails.
HRESULT parseWave(ReadCore& core);
HRESULT parseAvi(ReadCore& core);

// Largest format chunk accepted; real formats are far smaller.
constexpr std::uint32_t kMaxFormatChunk = 1 << 20;

// Reads the 8-byte header of a chunk at pos. False when the header is not whole inside
// [pos, end) or the source fails (failed is then set).
struct ChunkHeader {
  FOURCC id = 0;
  std::uint32_t size = 0;
};
bool readChunkHeader(ByteSource& src, std::uint64_t pos, std::uint64_t end, ChunkHeader& out,
                     bool& failed);

}  // namespace moravel::avi
