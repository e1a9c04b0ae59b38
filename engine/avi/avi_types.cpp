/*
 * Turns the writer's result codes into text for messages: hex8 gives a code's 32 bits as eight
 * upper-case hex digits, and resultReason gives a few words for each known code.
 */
#include "engine/avi/avi_types.h"

#include <cstdio>

namespace moravel::avi {

std::string hex8(HRESULT value) {
  char text[9];
  // Nine bytes hold eight digits and the terminator; the cast to unsigned makes a negative code
  // print in its 0x8004xxxx form, so AVIERR_FILEOPEN becomes 8004406F.
  std::snprintf(text, sizeof text, "%08X", static_cast<std::uint32_t>(value));
  return text;
}

std::string resultReason(HRESULT value) {
  switch (value) {
    case AVIERR_OK: return "no error";
    case REGDB_E_CLASSNOTREG: return "no reader for this kind of file";
    case AVIERR_UNSUPPORTED: return "not supported";
    case AVIERR_BADFORMAT: return "the file is damaged or in a format that cannot be read";
    case AVIERR_MEMORY: return "not enough memory";
    case AVIERR_INTERNAL: return "internal error";
    case AVIERR_BADFLAGS: return "invalid flags";
    case AVIERR_BADPARAM: return "invalid parameter";
    case AVIERR_BADSIZE: return "the size is out of range";
    case AVIERR_BADHANDLE: return "the file or stream is not open";
    case AVIERR_FILEREAD: return "the file cannot be read";
    case AVIERR_FILEWRITE: return "the file cannot be written";
    case AVIERR_FILEOPEN: return "the file cannot be opened";
    case AVIERR_COMPRESSOR: return "the compressor failed";
    case AVIERR_NOCOMPRESSOR: return "no such compressor";
    case AVIERR_READONLY: return "the file is open for reading only";
    case AVIERR_NODATA: return "the file holds no such stream";
    case AVIERR_BUFFERTOOSMALL: return "the buffer is too small";
    case AVIERR_CANTCOMPRESS: return "the compressor cannot compress this data";
    case AVIERR_USERABORT: return "stopped";
    // Codes not listed above, AVIERR_ERROR among them, land here.
    default: return "unknown error";
  }
}

}  // namespace moravel::avi
