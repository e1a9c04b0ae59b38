// Compressed sound (MP3, FLAC, Ogg Vorbis, Opus, AAC and ALAC in MP4/M4A) decoded through
// FFmpeg's libavformat and libavcodec into 16-bit PCM at the source's rate, mono or stereo
// (more channels mixed down to stereo by libswresample), exactly as the ffmpeg program gives
// it with `-f s16le -ac 1|2`: encoder delay and padding removed. The file is read through a
// ByteSource, never by name, and only one decoded frame is held at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/avi/byte_io.h"

namespace moravel::avi {

class AudioDecodeError : public std::runtime_error {
 public:
  // notSound: the bytes are no sound file FFmpeg knows (as opposed to a damaged one).
  AudioDecodeError(const std::string& reason, bool notSound) : std::runtime_error(reason), notSound(notSound) {}
  bool notSound;
};

class AudioDecoder {
 public:
  // Opens the first audio stream of the source. Throws AudioDecodeError.
  explicit AudioDecoder(std::shared_ptr<ByteSource> source);
  ~AudioDecoder();
  AudioDecoder(const AudioDecoder&) = delete;
  AudioDecoder& operator=(const AudioDecoder&) = delete;

  int channels() const;  // 1 or 2: what we give out
  int rate() const;
  // The format's name as FFmpeg gives it ("mp3", "flac", ...), for messages.
  std::string codecName() const;

  // The length in sample frames the file itself states (with encoder delay and padding,
  // which differ by format), or -1 when it states none.
  std::int64_t declaredFrames() const;

  // Up to maxFrames sample frames (channels() 16-bit samples each) into out, or nothing when
  // out is null (skipping them). Returns how many; 0 only at the end of the sound. Throws
  // AudioDecodeError when the data turns out damaged.
  std::int64_t read(std::int16_t* out, std::int64_t maxFrames);

 private:
  struct State;
  std::unique_ptr<State> s_;
};

// What lastAudioDecodeReason (avi_reader.h) gives on this thread from now on.
void setAudioDecodeReason(std::string reason);

}  // namespace moravel::avi
