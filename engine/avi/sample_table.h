// Where each chunk of one stream lies in a file, and reading samples through it. A stream
// with a sample size (audio) counts sampleSize-byte samples across its chunks; a stream
// without one (video) has one sample per chunk.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/avi/avi_types.h"

namespace moravel::avi {

struct ChunkRef {
  std::uint64_t dataPos = 0;      // file offset of the chunk's data
  std::uint64_t firstSample = 0;  // sample number of its first byte
  std::uint32_t size = 0;
  bool key = true;
};

// Reads n bytes at a file offset; false on failure.
using ReadAt = std::function<bool(std::uint64_t offset, void* buf, std::size_t n)>;

class SampleTable {
 public:
  explicit SampleTable(std::uint32_t sampleSize = 0) : sampleSize_(sampleSize) {}
  std::uint32_t sampleSize() const { return sampleSize_; }
  void add(std::uint64_t dataPos, std::uint32_t size, bool key);
  const std::vector<ChunkRef>& chunks() const { return chunks_; }
  std::vector<ChunkRef>& chunks() { return chunks_; }
  // Length in samples, limited to what a 32-bit count holds.
  std::int32_t length() const;
  std::uint32_t largestChunk() const { return largest_; }
  bool isKeyFrame(std::int32_t pos) const;
  // The contract of AviStream::Read. Reads whole samples only; a video sample that does not
  // fit gives AVIERR_BUFFERTOOSMALL.
  HRESULT read(const ReadAt& readAt, std::int32_t start, std::int32_t samples, void* buf,
               std::int32_t bufSize, std::int32_t* bytesRead, std::int32_t* samplesRead) const;

 private:
  std::uint32_t sampleSize_;
  std::vector<ChunkRef> chunks_;
  std::uint64_t totalSamples_ = 0;
  std::uint32_t largest_ = 0;
};

}  // namespace moravel::avi
