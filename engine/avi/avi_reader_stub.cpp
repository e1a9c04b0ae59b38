/*
 * Opens the path as a ByteSource through FileSource::open and passes it on; the ByteSource
 * overload here returns REGDB_E_CLASSNOTREG for every source without reading it.
 */
#include "engine/avi/avi_reader.h"

namespace moravel::avi {
HRESULT openMediaForReading(const std::string& path, PAVIFILE* out) {
  std::shared_ptr<ByteSource> src;
  const HRESULT r = FileSource::open(path, src);
  if (r != AVIERR_OK) return r;
  return openMediaForReading(std::move(src), out);
}
HRESULT openMediaForReading(std::shared_ptr<ByteSource>, PAVIFILE*) { return REGDB_E_CLASSNOTREG; }
}  // namespace moravel::avi
