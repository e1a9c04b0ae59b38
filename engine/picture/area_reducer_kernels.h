// The two inner loops of AreaReducer, in SSE2 and, where the processor has it, AVX2 with FMA;
// the choice is made once per process.
#pragma once

#include <cstddef>
#include <cstdint>

namespace moravel::reducer {

// Which sums a row starts: those are set, not added to, so no pass clears them beforehand.
struct Start {
  bool sums = false, spill = false;
};

// sums[i] += row[i] * weight and, when `spill` is not null, spill[i] += row[i] * spillWeight,
// for n values: one pass over the row feeds both destination rows.
void addWeighted(float* sums, float* spill, const std::uint8_t* row, std::size_t n, float weight,
                 float spillWeight, Start start);

// The weights of a row's columns: column d sums `taps` source pixels (4 floats each) from
// sums + first[d] * 4, tap k weighted by weights[weightIndex(d, k, taps)]. Two neighbouring
// columns keep their weights for one tap side by side, so one load fetches both.
struct ColumnTaps {
  const int* first;
  const float* weights;
  int taps;
  int width;
};
inline std::size_t weightIndex(int d, int k, int taps) {
  return (static_cast<std::size_t>(d / 2) * taps + k) * 2 + static_cast<std::size_t>(d % 2);
}

// Writes one destination row: every column's weighted sum rounded and kept within 0..255, as
// B, G, R, 255 (pixelBytes 4) or B, G, R (pixelBytes 3).
void writeColumns(const float* sums, const ColumnTaps& columns, int pixelBytes, std::uint8_t* out);

// Asks the processor to fetch memory that is about to be written: a frame row written while
// the decoder works on the next source rows then meets it in the cache.
void prepareForWriting(std::uint8_t* begin, std::size_t size);

}  // namespace moravel::reducer
