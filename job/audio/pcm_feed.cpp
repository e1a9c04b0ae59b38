/*
 * Converts the WAV source's stored frames into the output's layout one block at a time, as the
 * audio output reads. readData copies from the window convertedBegin_ to convertedEnd_ of the
 * converted buffer and calls refill when it is empty; refill reads the next block from nextFrame_
 * and resets that window. An empty or failed read marks the feed failed for good. bytesAvailable
 * and atEnd count what is buffered plus what the file still has.
 */
#include "job/audio/pcm_feed.h"

#include <algorithm>
#include <cstring>

namespace moravel::audio {
namespace {

constexpr std::int32_t kBlockBytes = 64 * 1024;

}  // namespace

PcmFeed::PcmFeed(WavSource& source, const OutputLayout& out)
    : source_(source),
      out_(out),
      framesPerBlock_(std::max(1, kBlockBytes / std::max(1, source.layout().blockAlign))),
      stored_(static_cast<std::size_t>(framesPerBlock_) * static_cast<std::size_t>(source.layout().blockAlign)),
      converted_(static_cast<std::size_t>(framesPerBlock_) * static_cast<std::size_t>(out.bytesPerFrame())) {
  QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

qint64 PcmFeed::bytesAvailable() const {
  const qint64 left = source_.frameCount() - nextFrame_;
  // After a failure only the buffered bytes remain; otherwise the unread frames are added, counted
  // in output bytes.
  return static_cast<qint64>(convertedEnd_ - convertedBegin_) + (failed_ ? 0 : left * out_.bytesPerFrame());
}

bool PcmFeed::atEnd() const {
  return convertedBegin_ == convertedEnd_ && (failed_ || nextFrame_ >= source_.frameCount());
}

bool PcmFeed::refill() {
  if (failed_ || nextFrame_ >= source_.frameCount()) return false;
  const std::int32_t got = source_.read(nextFrame_, framesPerBlock_, stored_.data());
  if (got <= 0) {
    // The file shrank or a read failed: the frames it promised are not there.
    failed_ = true;
    emit readFailed();
    return false;
  }
  convertFrames(source_.layout(), stored_.data(), static_cast<std::size_t>(got), out_, converted_.data());
  nextFrame_ += got;
  convertedBegin_ = 0;
  convertedEnd_ = static_cast<std::size_t>(got) * static_cast<std::size_t>(out_.bytesPerFrame());
  return true;
}

qint64 PcmFeed::readData(char* data, qint64 maxSize) {
  qint64 done = 0;
  while (done < maxSize) {
    // Stops short of maxSize only when nothing more can be converted, so a short count means the
    // end or a failure.
    if (convertedBegin_ == convertedEnd_ && !refill()) break;
    const auto piece = static_cast<std::size_t>(
        std::min<qint64>(maxSize - done, static_cast<qint64>(convertedEnd_ - convertedBegin_)));
    std::memcpy(data + done, converted_.data() + convertedBegin_, piece);
    convertedBegin_ += piece;
    done += static_cast<qint64>(piece);
  }
  return done;
}

// Read-only device: writing always fails.
qint64 PcmFeed::writeData(const char*, qint64) { return -1; }

}  // namespace moravel::audio
