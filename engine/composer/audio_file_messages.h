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

// The file opened but holds no audio stream.
inline constexpr char kNoAudioStreamText[] = "Unable to get audio stream";

}  // namespace moravel
