// The FFmpeg module's audio decoder (audio_decoder.h tells what it gives).
#pragma once

#include <memory>

#include "engine/avi/audio_decoder.h"

namespace moravel::avi {

// Throws AudioDecodeError.
std::unique_ptr<AudioDecoder> openLavfAudioDecoder(std::shared_ptr<ByteSource> source);

}  // namespace moravel::avi
