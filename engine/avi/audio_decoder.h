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
  virtual ~AudioDecoder() = default;

  virtual int channels() const = 0;  // 1 or 2: what we give out
  virtual int rate() const = 0;
  // The format's name as FFmpeg gives it ("mp3", "flac", ...), for messages.
  virtual std::string codecName() const = 0;

  // The length in sample frames the file itself states (with encoder delay and padding,
  // which differ by format), or -1 when it states none.
  virtual std::int64_t declaredFrames() const = 0;

  // Up to maxFrames sample frames (channels() 16-bit samples each) into out, or nothing when
  // out is null (skipping them). Returns how many; 0 only at the end of the sound. Throws
  // AudioDecodeError when the data turns out damaged.
  virtual std::int64_t read(std::int16_t* out, std::int64_t maxFrames) = 0;
};

// Opens the first audio stream of the source, through the FFmpeg module (loaded on first
// use). Throws AudioDecodeError, also when the module cannot be loaded.
std::unique_ptr<AudioDecoder> openAudioDecoder(std::shared_ptr<ByteSource> source);

// What lastAudioDecodeReason (avi_reader.h) gives on this thread from now on.
void setAudioDecodeReason(std::string reason);

}  // namespace moravel::avi
