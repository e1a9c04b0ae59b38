// Fitting the pictures to the music: the frame time that makes a list of pictures last as
// long as its soundtrack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace moravel::run {

// How long the soundtrack plays, in milliseconds, read with the same reader the recording
// uses. Throws RecordingError naming the file and the reason.
std::int64_t soundtrackLengthMs(const std::string& path);

// The frame time, in whole milliseconds (nearest, at least 1), that shows pictures for
// lengthMs in all. pictures must not be 0.
std::int32_t fittedFrameTimeMs(std::int64_t lengthMs, std::size_t pictures);

}  // namespace moravel::run
