// The compression manager over the compressor table: enumeration, open handles, format
// queries and the configuration dialog.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "engine/avi/avi_services.h"
#include "engine/codecs/compressor.h"

namespace moravel::avi {

namespace {

using codecs::Compressor;
using codecs::CompressorTable;

// Returned for a handle that is not open.
constexpr std::int32_t ICERR_BADHANDLE = -8;

// The compressors opened through ICOpen / ICLocate and not yet closed. Handles are never
// reused, so a stale handle cannot reach another compressor.
class OpenCompressors {
 public:
  // Handles count up from 1, so 0 is never a handle and means failure to callers of ICOpen and
  // ICLocate.
  HIC open(Compressor* entry) {
    std::lock_guard lock(mutex_);
    const HIC handle = next_++;
    open_[handle] = entry;
    return handle;
  }
  // Null for a handle never opened or already closed.
  Compressor* find(HIC handle) const {
    std::lock_guard lock(mutex_);
    const auto it = open_.find(handle);
    return it == open_.end() ? nullptr : it->second;
  }
  // False when the handle was not open, so a second close of the same handle fails.
  bool close(HIC handle) {
    std::lock_guard lock(mutex_);
    return open_.erase(handle) > 0;
  }

 private:
  mutable std::mutex mutex_;
  std::map<HIC, Compressor*> open_;
  HIC next_ = 1;
};

// One registry for the whole program, built on first use.
OpenCompressors& registry() {
  static OpenCompressors instance;
  return instance;
}

// Type 0 is taken as video too.
bool isVideo(FOURCC type) { return type == ICTYPE_VIDEO || type == 0; }

// Zero-fills the whole buffer, then copies at most capacity bytes, so text as long as capacity is
// left without a terminating zero.
void copyText(char* dst, std::size_t capacity, const std::string& text) {
  std::memset(dst, 0, capacity);
  std::memcpy(dst, text.data(), std::min(capacity, text.size()));
}

void describe(const Compressor& entry, ICINFO& info) {
  info.fccType = ICTYPE_VIDEO;
  info.fccHandler = entry.code();
  info.dwFlags = 0;
  info.dwVersion = 1;
  info.dwVersionICM = 0x0104;
  copyText(info.szName, sizeof info.szName, entry.shortName());  // 16 characters need no zero
  // Description and driver get one byte less than their size, and their last byte is zeroed, so
  // they always end with a zero.
  copyText(info.szDescription, sizeof info.szDescription - 1, entry.description());
  copyText(info.szDriver, sizeof info.szDriver - 1, "moravel");
  info.szDescription[sizeof info.szDescription - 1] = 0;
  info.szDriver[sizeof info.szDriver - 1] = 0;
}

}  // namespace

// Describes the entry at index, in table order. It returns false for a non-video type, an index
// past the end or a null info.
bool ICInfo(FOURCC fccType, std::uint32_t index, ICINFO* info) {
  const Compressor* entry = CompressorTable::instance().at(index);
  if (!isVideo(fccType) || entry == nullptr || info == nullptr) return false;
  describe(*entry, *info);
  return true;
}

HIC ICOpen(FOURCC fccType, FOURCC fccHandler, std::uint32_t /*mode*/) {
  if (!isVideo(fccType)) return 0;
  Compressor* entry = CompressorTable::instance().find(fccHandler);
  return entry ? registry().open(entry) : 0;
}

// Returns an open handle to the first matching entry whose query accepts in and out, or 0 when
// none does. Each tried handle that fails is closed, so only the returned one stays open.
HIC ICLocate(FOURCC fccType, FOURCC fccHandler, const BITMAPINFOHEADER* in,
             const BITMAPINFOHEADER* out, std::uint32_t /*mode*/) {
  if (!isVideo(fccType) || in == nullptr) return 0;
  const CompressorTable& table = CompressorTable::instance();
  // Every entry with this code (any entry for code 0), in index order, until one takes it.
  for (std::size_t i = 0; i < table.size(); ++i) {
    Compressor* entry = table.at(i);
    if (fccHandler != 0 && entry->code() != fccHandler) continue;
    const HIC handle = registry().open(entry);
    if (ICCompressQuery(handle, in, out) == ICERR_OK) return handle;
    registry().close(handle);
  }
  return 0;
}

std::int32_t ICGetInfo(HIC ic, ICINFO* info, std::uint32_t size) {
  const Compressor* entry = registry().find(ic);
  // A buffer smaller than ICINFO is rejected. dwSize records the caller's size, and the return
  // value is the size of ICINFO.
  if (entry == nullptr || info == nullptr || size < sizeof(ICINFO)) return 0;
  describe(*entry, *info);
  info->dwSize = size;
  return static_cast<std::int32_t>(sizeof(ICINFO));
}

std::int32_t ICClose(HIC ic) { return registry().close(ic) ? ICERR_OK : ICERR_BADHANDLE; }

std::int32_t ICCompressQuery(HIC ic, const BITMAPINFOHEADER* in, const BITMAPINFOHEADER* out) {
  const Compressor* entry = registry().find(ic);
  if (entry == nullptr) return ICERR_BADHANDLE;
  // A null input format fails as a bad format, not as a bad handle.
  if (in == nullptr || !entry->accepts(*in)) return ICERR_BADFORMAT;
  // An output format, when given, must be this compressor's frames of the same size.
  if (out != nullptr && (out->biWidth != in->biWidth || out->biHeight != in->biHeight ||
                         (out->biCompression != entry->code() && out->biCompression > 2))) {
    return ICERR_BADFORMAT;
  }
  // Besides the entry's own code, any output biCompression of 2 or less passes the check above.
  return ICERR_OK;
}

// True only for an open handle whose compressor has settings to edit.
bool ICQueryConfigure(HIC ic) {
  Compressor* entry = registry().find(ic);
  return entry != nullptr && !entry->settings().items().empty();
}

// No dialog is shown: an open handle always gets ICERR_UNSUPPORTED, whatever its settings.
std::int32_t ICConfigure(HIC ic, void* /*ownerWindow*/) {
  return registry().find(ic) == nullptr ? ICERR_BADHANDLE : ICERR_UNSUPPORTED;
}

}  // namespace moravel::avi
