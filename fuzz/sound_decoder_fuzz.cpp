// Fuzz target: compressed soundtracks (FFmpeg's demuxers and decoders behind our reader):
// open, which decodes everything once to learn the length, then read samples forward, back
// to the start, and past a skipped stretch, as the merge, the save step and the preview do.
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return -1;
  PAVIFILE opened = nullptr;
  if (openDecodedAudio(std::make_shared<MemorySource>(data, size), &opened) != 0) return 0;
  FileHandle file(opened);
  PAVISTREAM s = nullptr;
  if (AVIFileGetStream(opened, &s, streamtypeAUDIO, 0) != 0) return 0;
  StreamHandle stream(s);
  const std::int32_t length = AVIStreamLength(s);
  std::vector<std::uint8_t> buffer(1 << 16);
  const auto bufferSize = static_cast<std::int32_t>(buffer.size());
  for (const std::int32_t at : {0, length / 2, 0, length - 1, length / 3}) {
    if (at < 0) continue;
    std::int32_t bytes = 0, samples = 0;
    AVIStreamRead(s, at, 4096, buffer.data(), bufferSize, &bytes, &samples);
  }
  return 0;
}
