// A RIFF AVI file being written: streams may be added at any time (a soundtrack after the
// video), chunks go out through a buffered file, and the headers are completed when the
// file is finished. Past a size limit (1 GiB) the file continues as OpenDML: further
// `RIFF AVIX` parts, a standard index per stream and part, a super index per stream.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/avi/avi_objects.h"
#include "engine/avi/byte_io.h"
#include "engine/avi/file_core.h"
#include "engine/avi/sample_table.h"

namespace moravel::avi {

// Size at which a new RIFF part starts in files created from now on; 0 restores the
// default of 1 GiB. Smaller values let tests make multi-part files.
void setRiffPartLimit(std::uint64_t bytes);

class AviWriter : public FileCore {
 public:
  static HRESULT create(const std::string& path, std::shared_ptr<AviWriter>& out);
  ~AviWriter() override;

  HRESULT addStream(const AVISTREAMINFO& info, std::size_t& index);
  std::size_t streamCount() const { return streams_.size(); }
  FOURCC streamType(std::size_t s) const { return streams_[s].info.fccType; }

  HRESULT setFormat(std::size_t s, const void* format, std::int32_t size);
  const std::vector<std::uint8_t>& format(std::size_t s) const { return streams_[s].format; }
  AVISTREAMINFO info(std::size_t s) const;
  std::int32_t length(std::size_t s) const { return streams_[s].table.length(); }
  bool isKeyFrame(std::size_t s, std::int32_t pos) const { return streams_[s].table.isKeyFrame(pos); }

  HRESULT write(std::size_t s, const void* data, std::int32_t size, std::uint32_t flags,
                std::int32_t samples, std::int32_t* samplesWritten, std::int32_t* bytesWritten);
  // Reads back samples written so far.
  HRESULT read(std::size_t s, std::int32_t start, std::int32_t samples, void* buf,
               std::int32_t bufSize, std::int32_t* bytesRead, std::int32_t* samplesRead);

  // Declares that the streams' chunks were written interleaved.
  void setInterleaved() { interleaved_ = true; }
  // Completes headers and indexes and closes the file (once); returns the first error.
  HRESULT finish();
  HRESULT error() const;
  // errno of the first write into the file that failed; 0 when none did or it is unknown.
  int errorNumber() const { return out_->errorNumber(); }

 private:
  struct SuperEntry {
    std::uint64_t pos;
    std::uint32_t size;
    std::uint32_t duration;
  };
  struct Stream {
    AVISTREAMINFO info;
    std::vector<std::uint8_t> format;
    SampleTable table;
    FOURCC chunkId = 0;
    std::size_t partFirst = 0;         // first chunk of the current RIFF part
    std::uint32_t firstPartLength = 0; // samples in the first part, once it is closed
    std::uint32_t maxChunk = 0;        // largest chunk written at once (audio is split)
    std::vector<SuperEntry> super;
  };

  explicit AviWriter(std::unique_ptr<OutputFile> out, std::uint64_t partLimit);
  void startMovi();
  void startPart();
  void closePart(bool last);
  void writeStandardIndex(Stream& st);
  void writeLegacyIndex();
  HRESULT writeChunk(Stream& st, const std::uint8_t* data, std::uint32_t size, bool key);
  std::vector<std::uint8_t> buildHeaders(bool openDml, bool forReserve) const;
  bool headersFit() const;
  void fail(HRESULT e) {
    if (error_ == AVIERR_OK) error_ = e;
  }

  std::unique_ptr<OutputFile> out_;
  std::uint64_t partLimit_;
  std::vector<Stream> streams_;
  bool moviStarted_ = false;
  bool finished_ = false;
  bool interleaved_ = false;
  std::uint64_t headerEnd_ = 0;  // position of the first part's `LIST movi`
  std::uint64_t riffPos_ = 0;    // current part's `RIFF`
  std::uint64_t moviPos_ = 0;    // current part's `LIST movi`
  int part_ = 0;
  std::size_t partChunks_ = 0;
  HRESULT error_ = AVIERR_OK;
};

// The handle of a file opened for writing and its streams.
HRESULT openAviForWriting(const std::string& path, PAVIFILE* out);
// The writer behind a handle made by openAviForWriting, or null for any other handle.
std::shared_ptr<AviWriter> writerOf(PAVIFILE file);

}  // namespace moravel::avi
