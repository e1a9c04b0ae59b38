// A drawn 32-bit canvas turned into a frame bitmap of the writer's depth.
#pragma once

#include <QImage>

#include "engine/frame/dib_frame.h"

namespace moravel {

// canvas: Format_RGB32 (or ARGB32 variants; alpha is ignored). bitCount: 1, 4, 8, 24 or 32.
// 24- and 32-bit frames keep the colours exactly (the fourth byte of a 32-bit pixel is 255).
// 1-, 4- and 8-bit frames get the palette of framePalette() and Floyd-Steinberg error
// diffusion onto it: photos, the main input, keep their shading instead of breaking into
// flat bands, and colours that are in the palette come out exactly.
DibFrame toDibFrame(const QImage& canvas, int bitCount);

// The same into `frame`, whose memory is reused when it already has the canvas's size and
// this depth.
void convertToDibFrame(const QImage& canvas, int bitCount, DibFrame& frame);

}  // namespace moravel
