#include "engine/picture/area_reducer.h"

#include <algorithm>

#include "engine/picture/area_reducer_kernels.h"

namespace moravel {
namespace {

// Source pixel i spans [i, i + 1), destination pixel d spans [d, d + 1) * source / destination.
// How much of source pixel i falls into destination pixel d, as a share of d's whole span;
// the overlap is found in integers (units of 1 / destination) so one pixel's shares add up to 1.
double share(long long i, long long d, long long source, long long destination) {
  const long long begin = std::max(i * destination, d * source);
  const long long end = std::min((i + 1) * destination, (d + 1) * source);
  return end > begin ? static_cast<double>(end - begin) / static_cast<double>(source) : 0.0;
}

}  // namespace

AreaReducer::AreaReducer(int sourceWidth, int sourceHeight, int destinationWidth, int destinationHeight,
                         int destinationPixelBytes)
    : destinationWidth_(destinationWidth),
      pixelBytes_(destinationPixelBytes == 3 ? 3 : 4),
      rowIndex_(static_cast<std::size_t>(sourceHeight)),
      rowWeight_(static_cast<std::size_t>(sourceHeight)),
      rowSpill_(static_cast<std::size_t>(sourceHeight)),
      current_(static_cast<std::size_t>(destinationWidth) * 4),
      next_(static_cast<std::size_t>(destinationWidth) * 4) {
  // Every column gets the same number of taps (the widest span); narrower ones get zero
  // weights, which keeps the inner loop free of branches.
  const auto firstOf = [&](int d) {
    return static_cast<int>(static_cast<long long>(d) * sourceWidth / destinationWidth);
  };
  const auto endOf = [&](int d) {
    return static_cast<int>((static_cast<long long>(d + 1) * sourceWidth + destinationWidth - 1) / destinationWidth);
  };
  for (int d = 0; d < destinationWidth; ++d) taps_ = std::max(taps_, endOf(d) - firstOf(d));
  const int pairs = (taps_ + 1) / 2;
  columnFirst_.resize(static_cast<std::size_t>(destinationWidth));
  columnWeights_.assign(reducer::pairIndex(destinationWidth + 1, 0, pairs), 0);
  std::vector<int> weights(static_cast<std::size_t>(taps_)), order(static_cast<std::size_t>(taps_));
  std::vector<double> exact(static_cast<std::size_t>(taps_));
  for (int d = 0; d < destinationWidth; ++d) {
    // The last columns start early enough for all their taps to stay inside the row.
    const int first = std::min(firstOf(d), sourceWidth - taps_);
    columnFirst_[static_cast<std::size_t>(d)] = first;
    // Integer weights that add up to exactly kWeightOne: each rounded down, and the units
    // still missing go to the taps that lost the most by it.
    int total = 0;
    for (int k = 0; k < taps_; ++k) {
      exact[k] = share(first + k, d, sourceWidth, destinationWidth) * reducer::kWeightOne;
      weights[k] = static_cast<int>(exact[k]);
      total += weights[k];
      order[k] = k;
    }
    const int missing = std::clamp(reducer::kWeightOne - total, 0, taps_);
    std::partial_sort(order.begin(), order.begin() + missing, order.end(),
                      [&](int x, int y) { return exact[x] - weights[x] > exact[y] - weights[y]; });
    for (int i = 0; i < missing; ++i) ++weights[order[i]];
    for (int k = 0; k < taps_; ++k) {
      const auto shift = k % 2 ? 16u : 0u;
      columnWeights_[reducer::pairIndex(d, k / 2, pairs)] |= static_cast<std::uint32_t>(weights[k]) << shift;
    }
  }
  // The sums across come out kWeightOne times too large; the weights down take it back.
  for (int y = 0; y < sourceHeight; ++y) {
    const int index = static_cast<int>(static_cast<long long>(y) * destinationHeight / sourceHeight);
    const auto at = static_cast<std::size_t>(y);
    rowIndex_[at] = index;
    rowWeight_[at] = static_cast<float>(share(y, index, sourceHeight, destinationHeight) / reducer::kWeightOne);
    if (index + 1 < destinationHeight) {
      rowSpill_[at] = static_cast<float>(share(y, index + 1, sourceHeight, destinationHeight) / reducer::kWeightOne);
    }
  }
}

void AreaReducer::addRow(const std::uint8_t* row, std::uint8_t* destination, std::size_t stride) {
  if (sourceRow_ >= static_cast<int>(rowIndex_.size())) return;
  const auto at = static_cast<std::size_t>(sourceRow_);
  const int index = rowIndex_[at];
  const bool spills = rowSpill_[at] > 0;
  const reducer::Columns columns{columnFirst_.data(), columnWeights_.data(), taps_, destinationWidth_};
  reducer::addRowAcross(row, columns, current_.data(), rowWeight_[at], spills ? next_.data() : nullptr,
                        rowSpill_[at], {currentEmpty_, nextEmpty_});
  currentEmpty_ = false;
  nextEmpty_ = nextEmpty_ && !spills;
  ++sourceRow_;
  const bool last = sourceRow_ == static_cast<int>(rowIndex_.size());
  if (last || rowIndex_[at + 1] != index) {
    std::uint8_t* out = destination + static_cast<std::size_t>(index) * stride;
    reducer::writeRow(current_.data(), destinationWidth_, pixelBytes_, out);
    current_.swap(next_);
    currentEmpty_ = nextEmpty_;
    nextEmpty_ = true;
  }
}

}  // namespace moravel
