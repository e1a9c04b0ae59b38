// The reader of RIFF WAVE and AVI files over arbitrary bytes: open, read every stream's
// header and format, read samples at its start, middle and end, and through an editable
// copy. Inputs are handed over in memory, so no file is written per run.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/avi/avi_handles.h"
#include "engine/avi/avi_reader.h"
#include "engine/avi/avi_services.h"

using namespace moravel::avi;

namespace {

constexpr std::size_t kMaxInput = 1 << 20;
constexpr std::int32_t kMaxRead = 1 << 16;

void readSome(PAVISTREAM s) {
  AVISTREAMINFO info;
  AVIStreamInfoA(s, &info, sizeof info);
  std::int32_t size = 0;
  if (AVIStreamReadFormat(s, 0, nullptr, &size) == 0 && size > 0) {
    std::vector<std::uint8_t> format(static_cast<std::size_t>(size));
    AVIStreamReadFormat(s, 0, format.data(), &size);
  }
  const std::int64_t start = AVIStreamStart(s);
  const std::int64_t length = AVIStreamLength(s);
  std::vector<std::uint8_t> buffer(kMaxRead);
  for (const std::int64_t at64 : {start, start + length / 2, start + length - 1}) {
    if (at64 < 0 || at64 > INT32_MAX) continue;
    const auto at = static_cast<std::int32_t>(at64);
    std::int32_t need = 0, samples = 0;
    if (AVIStreamRead(s, at, 16, nullptr, 0, &need, &samples) != 0) continue;
    std::int32_t got = 0;
    AVIStreamRead(s, at, 16, buffer.data(), std::min(need, kMaxRead), &got, &samples);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return -1;
  PAVIFILE opened = nullptr;
  if (openMediaForReading(std::make_shared<MemorySource>(data, size), &opened) != 0) return 0;
  FileHandle file(opened);
  for (std::int32_t i = 0;; ++i) {
    PAVISTREAM s = nullptr;
    if (AVIFileGetStream(opened, &s, 0, i) != 0) break;
    StreamHandle stream(s);
    readSome(s);
    PAVISTREAM e = nullptr;
    if (CreateEditableStream(&e, s) == 0) {
      StreamHandle editable(e);
      stream.reset();
      readSome(e);
    }
  }
  return 0;
}
