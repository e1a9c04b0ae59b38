// The soundtrack of an AVI file with fades: read through the AVI services (any sound file the
// writer takes), faded in and out, cut where the video ends, and written as 16-bit PCM into a
// new audio stream, a second at a time.
#pragma once

#include <cstdint>
#include <string>

#include "engine/audio/sound_fades.h"
#include "engine/avi/avi_handles.h"

namespace moravel {

// Writes the sound of path into a new audio stream of target, up to end (or its own end,
// when shorter), the fade-out ending there. Returns the new stream. Throws
// EngineError naming the sound file, or the write failure.
avi::StreamHandle writeFadedSoundtrack(avi::PAVIFILE target, const std::string& path, const audio::SoundFades& fades,
                                       const audio::MediaTime& end);

}  // namespace moravel
