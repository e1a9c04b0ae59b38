/*
 * Names transitions and draws one step of a transition between two frames of one size and 24- or
 * 32-bit depth into out. out is remade when its size or depth differs. Crossfade, and None with
 * it, blends every byte by a weight out of 256. Black dims the first frame and then brightens the
 * second. Slide moves the first frame left while the second enters from the right edge, its left
 * columns first.
 */
#include "engine/render/transition.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>

#include "engine/base/engine_error.h"

namespace moravel {

namespace {

constexpr Transition kAll[] = {Transition::None, Transition::Crossfade, Transition::Black, Transition::Slide};

// a * (256 - weight) + b * weight, weight 0..256, rounded: every byte of the rows.
void mix(const std::uint8_t* a, const std::uint8_t* b, std::size_t n, int weight, std::uint8_t* out) {
  const int keep = 256 - weight;
  // Adding 128 before shifting by 8 rounds to nearest: a 200, b 100, weight 64 gives (38400 + 6400
  // + 128) >> 8 = 175.
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>((a[i] * keep + b[i] * weight + 128) >> 8);
}

void scale(const std::uint8_t* a, std::size_t n, int weight, std::uint8_t* out) {
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>((a[i] * weight + 128) >> 8);
}

}  // namespace

std::string transitionName(Transition transition) {
  switch (transition) {
    case Transition::None: return "none";
    case Transition::Crossfade: return "crossfade";
    case Transition::Black: return "black";
    case Transition::Slide: return "slide";
  }
  return "none";
}

std::optional<Transition> transitionNamed(const std::string& name) {
  std::string lower = name;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const Transition transition : kAll) {
    if (transitionName(transition) == lower) return transition;
  }
  return std::nullopt;
}

void drawTransition(Transition transition, const DibFrame& from, const DibFrame& to, int step, int steps,
                    DibFrame& out) {
  const int bits = from.bitCount();
  if ((bits != 24 && bits != 32) || to.bitCount() != bits || to.width() != from.width() ||
      to.height() != from.height() || steps < 1 || step < 0 || step >= steps) {
    throw EngineError("A transition needs two 24- or 32-bit frames of one size");
  }
  if (out.width() != from.width() || out.height() != from.height() || out.bitCount() != bits) {
    out = DibFrame(from.width(), from.height(), bits);
  }
  const std::size_t size = from.imageSize();
  switch (transition) {
    case Transition::None:
    case Transition::Crossfade: {
      // Weights run from about 256 / (steps + 1) to steps × 256 / (steps + 1), never 0 or 256, so
      // no step repeats either whole frame: 3 steps give 64, 128, 192.
      const int weight = static_cast<int>((std::int64_t{step + 1} * 256 + (steps + 1) / 2) / (steps + 1));
      mix(from.bits(), to.bits(), size, weight, out.bits());
      return;
    }
    case Transition::Black: {
      // The first half (the smaller one for an odd count) fades out, the rest fades in.
      const int half = steps / 2;
      if (step < half) {
        // steps 4 gives half 2: weights 128 then 0, so step 1 is fully black. With steps 1, half
        // is 0 and this branch never runs, so there is no division by zero.
        scale(from.bits(), size, 256 - (step + 1) * 256 / half, out.bits());
      } else {
        const int rest = steps - half;
        // Continuing steps 4: rest 2 gives 85 and 170, never the full second frame.
        scale(to.bits(), size, (step - half + 1) * 256 / (rest + 1), out.bits());
      }
      return;
    }
    case Transition::Slide: {
      const int width = from.width();
      // Rounded like the crossfade weight: width 100 over 3 steps shifts 25, 50, 75, always less
      // than the width.
      const int shift = static_cast<int>((std::int64_t{step + 1} * width + (steps + 1) / 2) / (steps + 1));
      const std::size_t pixel = static_cast<std::size_t>(bits / 8);
      const std::size_t keep = static_cast<std::size_t>(width - shift) * pixel;
      // keep is the bytes of the first frame left after dropping shift pixels on the left. enter
      // is the bytes of the second frame's leftmost shift pixels, placed after them.
      const std::size_t enter = static_cast<std::size_t>(shift) * pixel;
      for (int y = 0; y < from.height(); ++y) {
        std::uint8_t* row = out.scanLine(y);
        std::memcpy(row, from.scanLine(y) + enter, keep);
        std::memcpy(row + keep, to.scanLine(y), enter);
      }
      return;
    }
  }
}

}  // namespace moravel
