#include "engine/picture/area_reducer.h"

#include <algorithm>

#include "engine/picture/area_reducer_kernels.h"

namespace moravel {
namespace {

// Source pixel i spans [i, i + 1), destination pixel d spans [d, d + 1) * source / destination.
// How much of source pixel i falls into destination pixel d, as a share of d's whole span;
// the overlap is found in integers (units of 1 / destination) so one pixel's shares add up to 1.
float share(long long i, long long d, long long source, long long destination) {
  const long long begin = std::max(i * destination, d * source);
  const long long end = std::min((i + 1) * destination, (d + 1) * source);
  return end > begin ? static_cast<float>(static_cast<double>(end - begin) / static_cast<double>(source)) : 0.0f;
}

}  // namespace

AreaReducer::AreaReducer(int sourceWidth, int sourceHeight, int destinationWidth, int destinationHeight,
                         int destinationPixelBytes)
    : destinationWidth_(destinationWidth),
      pixelBytes_(destinationPixelBytes == 3 ? 3 : 4),
      rowIndex_(static_cast<std::size_t>(sourceHeight)),
      rowWeight_(static_cast<std::size_t>(sourceHeight)),
      rowSpill_(static_cast<std::size_t>(sourceHeight)),
      current_(static_cast<std::size_t>(sourceWidth) * 4),
      next_(static_cast<std::size_t>(sourceWidth) * 4) {
  // Every column gets the same number of taps (the widest span); narrower ones get zero
  // weights, which keeps the inner loop free of branches.
  const auto firstOf = [&](int d) {
    return static_cast<int>(static_cast<long long>(d) * sourceWidth / destinationWidth);
  };
  const auto endOf = [&](int d) {
    return static_cast<int>((static_cast<long long>(d + 1) * sourceWidth + destinationWidth - 1) / destinationWidth);
  };
  for (int d = 0; d < destinationWidth; ++d) taps_ = std::max(taps_, endOf(d) - firstOf(d));
  columnFirst_.resize(static_cast<std::size_t>(destinationWidth));
  columnWeights_.assign(reducer::weightIndex(destinationWidth + 1, 0, taps_), 0.0f);
  for (int d = 0; d < destinationWidth; ++d) {
    // The last columns start early enough for all their taps to stay inside the row.
    const int first = std::min(firstOf(d), sourceWidth - taps_);
    columnFirst_[static_cast<std::size_t>(d)] = first;
    for (int k = 0; k < taps_; ++k) {
      const float w = share(first + k, d, sourceWidth, destinationWidth);
      columnWeights_[reducer::weightIndex(d, k, taps_)] = w;
    }
  }
  for (int y = 0; y < sourceHeight; ++y) {
    const int index = static_cast<int>(static_cast<long long>(y) * destinationHeight / sourceHeight);
    const auto at = static_cast<std::size_t>(y);
    rowIndex_[at] = index;
    rowWeight_[at] = share(y, index, sourceHeight, destinationHeight);
    if (index + 1 < destinationHeight) rowSpill_[at] = share(y, index + 1, sourceHeight, destinationHeight);
  }
}

void AreaReducer::addRow(const std::uint8_t* row, std::uint8_t* destination, std::size_t stride) {
  if (sourceRow_ >= static_cast<int>(rowIndex_.size())) return;
  const auto at = static_cast<std::size_t>(sourceRow_);
  const int index = rowIndex_[at];
  const bool spills = rowSpill_[at] > 0;
  reducer::addWeighted(current_.data(), spills ? next_.data() : nullptr, row, current_.size(), rowWeight_[at],
                       rowSpill_[at], {currentEmpty_, nextEmpty_});
  currentEmpty_ = false;
  nextEmpty_ = nextEmpty_ && !spills;
  ++sourceRow_;
  const bool last = sourceRow_ == static_cast<int>(rowIndex_.size());
  if (last || rowIndex_[at + 1] != index) {
    const reducer::ColumnTaps columns{columnFirst_.data(), columnWeights_.data(), taps_, destinationWidth_};
    std::uint8_t* out = destination + static_cast<std::size_t>(index) * stride;
    reducer::writeColumns(current_.data(), columns, pixelBytes_, out);
    if (!last) reducer::prepareForWriting(out + stride, static_cast<std::size_t>(destinationWidth_) * pixelBytes_);
    current_.swap(next_);
    currentEmpty_ = nextEmpty_;
    nextEmpty_ = true;
  }
}

}  // namespace moravel
