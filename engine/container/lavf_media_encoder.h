// The FFmpeg module's media encoder: MP4, WebM and Matroska files through libavformat.
#pragma once

#include <memory>

#include "engine/container/media_encoder.h"

namespace moravel::media {

// Starts the file described by setup. Throws EngineError with the reason.
std::unique_ptr<MediaEncoder> openLavfMediaEncoder(const MediaEncoderSetup& setup);

}  // namespace moravel::media
