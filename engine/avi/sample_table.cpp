/*
 * Builds and reads one stream's chunk index. add appends chunks in file order and keeps a running
 * sample total, so each ChunkRef's firstSample rises with its position, and read relies on that
 * order for its binary search. Without a sample size, each chunk is one sample and is read whole;
 * with one, samples are sampleSize-byte pieces that read may gather across several chunks.
 */
#include "engine/avi/sample_table.h"

#include <algorithm>
#include <limits>

namespace moravel::avi {

void SampleTable::add(std::uint64_t dataPos, std::uint32_t size, bool key) {
  chunks_.push_back({dataPos, totalSamples_, size, key});
  // Bytes past the last whole sample count for nothing: with sampleSize 4, a 10-byte chunk adds 2
  // samples and its last 2 bytes are never read.
  totalSamples_ += sampleSize_ == 0 ? 1 : size / sampleSize_;
  largest_ = std::max(largest_, size);
}

std::int32_t SampleTable::length() const {
  return static_cast<std::int32_t>(
      std::min<std::uint64_t>(totalSamples_, std::numeric_limits<std::int32_t>::max()));
}

bool SampleTable::isKeyFrame(std::int32_t pos) const {
  if (sampleSize_ != 0) return true;
  if (pos < 0 || static_cast<std::size_t>(pos) >= chunks_.size()) return false;
  return chunks_[static_cast<std::size_t>(pos)].key;
}

HRESULT SampleTable::read(const ReadAt& readAt, std::int32_t start, std::int32_t samples,
                          void* buf, std::int32_t bufSize, std::int32_t* bytesRead,
                          std::int32_t* samplesRead) const {
  if (bytesRead) *bytesRead = 0;
  if (samplesRead) *samplesRead = 0;
  if (start < 0 || samples < 0 || bufSize < 0) return AVIERR_BADPARAM;
  const std::int32_t len = length();
  // A start exactly at the end gives AVIERR_OK with nothing read; only a start past the end gives
  // AVIERR_NODATA.
  if (start >= len || samples == 0) return start > len ? AVIERR_NODATA : AVIERR_OK;
  samples = std::min(samples, len - start);

  if (sampleSize_ == 0) {  // one chunk per sample
    std::uint64_t need = 0;
    for (std::int32_t i = 0; i < samples; ++i) need += chunks_[static_cast<std::size_t>(start + i)].size;
    // With no buffer the call only reports the bytes and samples the request would take.
    if (buf == nullptr) {
      if (bytesRead) *bytesRead = static_cast<std::int32_t>(std::min<std::uint64_t>(need, INT32_MAX));
      if (samplesRead) *samplesRead = samples;
      return AVIERR_OK;
    }
    std::uint64_t done = 0;
    std::int32_t count = 0;
    for (; count < samples; ++count) {
      const ChunkRef& c = chunks_[static_cast<std::size_t>(start + count)];
      // Chunks are taken whole, and reading stops at the first one that would overflow the buffer.
      if (done + c.size > static_cast<std::uint64_t>(bufSize)) break;
      if (c.size > 0 && !readAt(c.dataPos, static_cast<std::uint8_t*>(buf) + done, c.size))
        return AVIERR_FILEREAD;
      done += c.size;
    }
    if (count == 0) return AVIERR_BUFFERTOOSMALL;
    if (bytesRead) *bytesRead = static_cast<std::int32_t>(done);
    if (samplesRead) *samplesRead = count;
    return AVIERR_OK;
  }

  const std::uint64_t ss = sampleSize_;
  if (buf == nullptr) {
    const std::uint64_t need = static_cast<std::uint64_t>(samples) * ss;
    if (bytesRead) *bytesRead = static_cast<std::int32_t>(std::min<std::uint64_t>(need, INT32_MAX));
    if (samplesRead) *samplesRead = samples;
    return AVIERR_OK;
  }
  const std::uint64_t fit = static_cast<std::uint64_t>(bufSize) / ss;
  if (fit == 0) return AVIERR_BUFFERTOOSMALL;
  samples = static_cast<std::int32_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(samples), fit));
  // First chunk holding sample `start`.
  const std::uint64_t first = static_cast<std::uint64_t>(start);
  auto it = std::upper_bound(chunks_.begin(), chunks_.end(), first,
                             [](std::uint64_t s, const ChunkRef& c) { return s < c.firstSample; });
  // start < len means at least one chunk exists, and chunk 0 begins at sample 0, so upper_bound
  // never returns begin(). This step lands on the last chunk starting at or before start.
  --it;  // firstSample of chunk 0 is 0 <= first
  std::uint64_t want = static_cast<std::uint64_t>(samples) * ss;
  // Example: with ss 4 and 10-byte chunks at firstSample 0, 2 and 4, start 3 finds the chunk at 2,
  // skips 4 bytes into it and reads its remaining 4 usable bytes.
  std::uint64_t skip = (first - it->firstSample) * ss;
  auto* out = static_cast<std::uint8_t*>(buf);
  std::uint64_t done = 0;
  for (; it != chunks_.end() && done < want; ++it) {
    const std::uint64_t usable = (it->size / ss) * ss;
    // A chunk smaller than one sample has no usable bytes and is passed over.
    if (skip >= usable) {
      skip -= usable;
      continue;
    }
    const std::uint64_t piece = std::min(usable - skip, want - done);
    if (!readAt(it->dataPos + skip, out + done, static_cast<std::size_t>(piece))) return AVIERR_FILEREAD;
    done += piece;
    skip = 0;
  }
  if (bytesRead) *bytesRead = static_cast<std::int32_t>(done);
  if (samplesRead) *samplesRead = static_cast<std::int32_t>(done / ss);
  return AVIERR_OK;
}

}  // namespace moravel::avi
