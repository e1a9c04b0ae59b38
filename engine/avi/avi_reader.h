// Opening existing RIFF AVI and RIFF WAVE files for reading. Samples are read from the
// file on demand; only the chunk table is held in memory.
#pragma once

#include <memory>
#include <string>

#include "engine/avi/avi_objects.h"
#include "engine/avi/byte_io.h"

namespace moravel::avi {

// Result codes as AVIFileOpenA documents them.
HRESULT openMediaForReading(const std::string& path, PAVIFILE* out);
// The same over any bytes (a memory buffer for fuzzing, for example).
HRESULT openMediaForReading(std::shared_ptr<ByteSource> source, PAVIFILE* out);

}  // namespace moravel::avi
