// The preview's sample frames as a readable device for an audio output: stored frames are
// read from the WAV file in blocks of at most 64 KiB as the output asks for them and
// converted on the way, so memory stays small however long the file is.
#pragma once

#include <QIODevice>
#include <cstdint>
#include <vector>

#include "engine/audio/pcm_conversion.h"
#include "job/audio/wav_source.h"

namespace moravel::audio {

class PcmFeed final : public QIODevice {
  Q_OBJECT
 public:
  // source must outlive the feed; its encoding must not be Unsupported. Opens for reading
  // at the file's first frame.
  PcmFeed(WavSource& source, const OutputLayout& out);

  bool isSequential() const override { return true; }
  qint64 bytesAvailable() const override;
  // Every frame has been handed out, or reading failed.
  bool atEnd() const override;
  bool failedToRead() const { return failed_; }

 signals:
  // Reading the file failed; the feed gives nothing more. Emitted once.
  void readFailed();

 protected:
  qint64 readData(char* data, qint64 maxSize) override;
  qint64 writeData(const char* data, qint64 maxSize) override;

 private:
  // Converts the next block of stored frames; false when there is none.
  bool refill();

  WavSource& source_;
  OutputLayout out_;
  std::int32_t framesPerBlock_;
  std::int32_t nextFrame_ = 0;
  std::vector<std::uint8_t> stored_;
  std::vector<std::uint8_t> converted_;
  std::size_t convertedBegin_ = 0;
  std::size_t convertedEnd_ = 0;
  bool failed_ = false;
};

}  // namespace moravel::audio
