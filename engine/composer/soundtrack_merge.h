// Assembling a soundtrack from WAV clips into a new audio stream of an AVI file being
// written.
#pragma once

#include <vector>

#include "engine/avi/avi_services.h"
#include "engine/composer/avi_composer.h"

namespace moravel {

// Writes the clips, ordered by start time, into one new audio stream of target. The first
// clip fixes the stream's header and format; later clips of another header or wave format
// are left out. Gaps before and between clips are filled with near-silence where the
// silence table knows the format; a clip that runs into the next is cut. Samples are
// copied in bounded blocks, so memory does not grow with a clip's length.
// A failing service call raises AssertionFailure; a first clip whose samples have no
// fixed size raises EngineError. Every stream and clip file is released on every path.
void mergeSoundClips(avi::PAVIFILE target, std::vector<SoundClip> clips);

}  // namespace moravel
