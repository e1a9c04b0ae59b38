// Frames and jobs for the writer's tests: frames made directly as device-independent
// bitmaps, with the picture ffmpeg must decode from them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/composer/avi_composer.h"
#include "engine/frame/dib_frame.h"

namespace moravel::testing {

// A colour table of 2, 16 or 256 distinct colours for 1-, 4- and 8-bit frames; none above.
std::vector<avi::RGBQUAD> testPalette(int bits);

// A frame whose every pixel depends on its position and on index, so that frames differ
// from each other and a mix-up of rows, columns or order shows. 32-bit pixels are opaque.
DibFrame patternFrame(int width, int height, int bits, int index);

// The frame as ffmpeg's rgb24 output shows it: top row first, 3 bytes a pixel.
std::vector<std::uint8_t> toRgb24(const DibFrame& frame);

// Runs a whole job: BeginVideo, frames patternFrame(width, height, bits, 0 .. frames-1),
// EndVideo, WriteOutput, with the writer's current settings.
void recordPatternJob(TAviComposer& writer, int frames, int width, int height, int bits);

}  // namespace moravel::testing
