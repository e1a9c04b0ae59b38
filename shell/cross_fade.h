// The About window's cross-fade between two 24-bit pictures of the same size.
#pragma once

#include <QImage>
#include <cstdint>

namespace moravel {

// One byte of the blend at fade position 0..100: with x = position / 100 held as a 32-bit
// float, the integer part of a * x + (1 - x) * b, summed in double where every term is exact.
// Position 0 gives b, 100 gives a.
std::uint8_t crossFadeByte(std::uint8_t a, std::uint8_t b, int position);

// The blend of two RGB888 pictures of equal size, byte by byte; `to` is reached at 100.
QImage crossFade(const QImage& to, const QImage& from, int position);

}  // namespace moravel
