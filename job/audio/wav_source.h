// A WAV file opened for the preview with the engine's reader, the same one the recording
// uses, so a file that previews is exactly a file that records. Only the chunk table is held
// in memory; sample frames are read from the file on demand.
#pragma once

#include <QString>
#include <cstdint>

#include "engine/avi/avi_handles.h"
#include "engine/audio/sample_layout.h"

namespace moravel::audio {

class WavSource {
 public:
  // Opens path. A file that is missing, unreadable, no WAV or damaged throws
  // std::runtime_error whose message names the file and the reason.
  explicit WavSource(const QString& path);

  const QString& path() const { return path_; }
  const SampleLayout& layout() const { return layout_; }
  std::int32_t frameCount() const { return frames_; }

  // Reads up to count sample frames from frame first into buf (room for count frames).
  // Returns the frames read (0 at the end), or -1 when the file cannot be read.
  std::int32_t read(std::int32_t first, std::int32_t count, std::uint8_t* buf) noexcept;

  // The message for a read failure, naming the file as the opening's messages do.
  QString readFailureText() const;

 private:
  QString path_;
  avi::FileHandle file_;
  avi::StreamHandle stream_;  // declared after file_: released before it
  SampleLayout layout_;
  std::int32_t start_ = 0;
  std::int32_t frames_ = 0;
};

}  // namespace moravel::audio
