// The inner loops of AreaReducer: plain C++, and AVX2 where the processor has it (chosen
// once per process). Both compute exactly the same integer sums.
#pragma once

#include <cstddef>
#include <cstdint>

namespace moravel::reducer {

// Column weights are integers out of kWeightOne; a column's weights add up to it exactly, so
// a flat colour stays exactly that colour.
constexpr int kWeightOne = 1 << 14;

// How a source row shrinks across: destination column d sums `taps` source pixels from
// first[d], tap k weighted by weight(d, k). Weights are stored two taps to a 32-bit word
// (tap 2p in the low half, 2p + 1 in the high half; a missing last odd tap is 0), and two
// neighbouring columns side by side: word p of column d is at pairIndex(d, p, pairs).
struct Columns {
  const int* first;
  const std::uint32_t* weights;
  int taps;
  int width;
  int pairs() const { return (taps + 1) / 2; }
};
inline std::size_t pairIndex(int d, int p, int pairs) {
  return (static_cast<std::size_t>(d / 2) * pairs + p) * 2 + static_cast<std::size_t>(d % 2);
}
inline int tapWeight(const Columns& c, int d, int k) {
  const std::uint32_t pair = c.weights[pairIndex(d, k / 2, c.pairs())];
  return static_cast<int>(k % 2 ? pair >> 16 : pair & 0xFFFFu);
}

// Which sums a source row starts: those are set, not added to, so nothing clears them first.
struct Start {
  bool sums = false, spill = false;
};

// Shrinks one source row (B, G, R, unused bytes) across and adds it, weighted, into the sums
// of one or two destination rows (4 floats a destination pixel): sums += across * weight,
// and spill += across * spillWeight when spill is not null.
void addRowAcross(const std::uint8_t* row, const Columns& columns, float* sums, float weight, float* spill,
                  float spillWeight, Start start);

// Writes one destination row from its sums: every channel rounded and kept within 0..255, as
// B, G, R, 255 (pixelBytes 4) or B, G, R (pixelBytes 3).
void writeRow(const float* sums, int width, int pixelBytes, std::uint8_t* out);

// Forces the plain C++ loops (for tests that compare them with the fast ones).
void usePlainLoops(bool plain);

}  // namespace moravel::reducer
