// Colour tables of 1-, 4- and 8-bit frames.
#pragma once

#include <vector>

#include "engine/avi/avi_types.h"

namespace moravel {

// 1 bit: black, white. 4 bits: the sixteen standard VGA colours in their usual order.
// 8 bits: our halftone palette — the sixteen VGA colours (0-15), a 6 x 6 x 6 colour cube with
// levels 0, 51, 102, 153, 204, 255 (16-231, red varying slowest), and 24 greys from 8 to 238
// in steps of 10 (232-255). The cube spreads colours evenly for photos; the greys give
// black-and-white pictures smooth shading. Empty for other depths.
const std::vector<avi::RGBQUAD>& framePalette(int bitCount);

}  // namespace moravel
