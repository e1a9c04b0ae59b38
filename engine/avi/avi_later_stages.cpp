// Operations of the services that are not available yet.
#include "engine/avi/avi_services.h"

namespace moravel::avi {

HRESULT AVIMakeCompressedStream(PAVISTREAM* out, PAVISTREAM, const AVICOMPRESSOPTIONS*, const void*) {
  if (out) *out = nullptr;
  return AVIERR_UNSUPPORTED;
}

HRESULT AVISaveV(const std::string&, const void*, const AVISAVECALLBACK&, std::int32_t, PAVISTREAM*,
                 AVICOMPRESSOPTIONS* const*) {
  return AVIERR_UNSUPPORTED;
}

}  // namespace moravel::avi
