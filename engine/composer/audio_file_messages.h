// The writer's messages for a soundtrack file that cannot be opened or read, shared with the
// preview player so that both say the same about the same file.
#pragma once

#include <string>

#include "engine/avi/avi_types.h"

namespace moravel {

// What the services' result code of opening or reading an audio file means for the user.
std::string audioFileFailureText(avi::HRESULT code);
// The same followed by the decoder's own reason, when there is one (avi::lastAudioDecodeReason).
std::string audioFileFailureText(avi::HRESULT code, const std::string& decoderReason);

// A compressed soundtrack that cannot be used: `The soundtrack "<path>" cannot be decoded:
// <the decoder's reason>`. The same in both recording modes and for fit to the music.
std::string undecodableSoundtrackText(const std::string& path, const std::string& reason);

// The file opened but holds no audio stream.
inline constexpr char kNoAudioStreamText[] = "Unable to get audio stream";

}  // namespace moravel
