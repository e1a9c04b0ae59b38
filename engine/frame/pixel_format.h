// Pixel depths of a frame bitmap. The writer accepts pf1bit, pf4bit, pf8bit, pf24bit and
// pf32bit; the others exist so that a caller can name them and be refused.
#pragma once

namespace moravel {

enum class TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };

// Bits per pixel of an accepted format, 0 for the others.
constexpr int bitsPerPixel(TPixelFormat f) {
  switch (f) {
    case TPixelFormat::pf1bit: return 1;
    case TPixelFormat::pf4bit: return 4;
    case TPixelFormat::pf8bit: return 8;
    case TPixelFormat::pf24bit: return 24;
    case TPixelFormat::pf32bit: return 32;
    default: return 0;
  }
}

}  // namespace moravel
