#include "engine/picture/area_reducer.h"

#include <algorithm>
#include <cmath>

namespace moravel {
namespace {

std::uint64_t ratio16(int destination, int source) {
  return static_cast<std::uint64_t>(std::llround(65536.0 * destination / source));
}

}  // namespace

std::vector<AreaReducer::Span> AreaReducer::spans(int source, int destination) {
  // Destination pixel d covers [d, d + 1) * source / destination in source units; in 256ths
  // of a source pixel that is [d * source * 256 / destination, ...).
  std::vector<Span> result(static_cast<std::size_t>(destination));
  const auto edge = [&](int d) {
    return (static_cast<long long>(d) * source * 256 + destination / 2) / destination;
  };
  for (int d = 0; d < destination; ++d) {
    const long long begin = edge(d), end = edge(d + 1);
    Span s{};
    s.first = static_cast<int>(begin / 256);
    const long long firstEnd = std::min(end, static_cast<long long>(s.first + 1) * 256);
    s.firstWeight = static_cast<std::uint32_t>(firstEnd - begin);
    const long long rest = end - firstEnd;  // whole pixels, then a part of one
    s.whole = static_cast<int>(rest / 256);
    s.lastWeight = static_cast<std::uint32_t>(rest % 256);
    result[static_cast<std::size_t>(d)] = s;
  }
  return result;
}

AreaReducer::AreaReducer(int sourceWidth, int sourceHeight, int destinationWidth, int destinationHeight)
    : destinationWidth_(destinationWidth),
      columns_(spans(sourceWidth, destinationWidth)),
      rowIndex_(static_cast<std::size_t>(sourceHeight)),
      rowWeight_(static_cast<std::size_t>(sourceHeight), 256),
      columnScale_(ratio16(destinationWidth, sourceWidth)),
      rowScale_(ratio16(destinationHeight, sourceHeight)),
      // A sum holds up to 65280 * 256 per source row that reaches it.
      wideSums_(sourceHeight / destinationHeight + 2 > 250),
      line_(static_cast<std::size_t>(destinationWidth) * 3) {
  for (int y = 0; y < sourceHeight; ++y) {
    // Source row y spans [y, y + 1) * destination / source in destination rows.
    const long long top = static_cast<long long>(y) * destinationHeight;
    const int index = static_cast<int>(top / sourceHeight);
    const long long boundary = static_cast<long long>(index + 1) * sourceHeight;
    rowIndex_[static_cast<std::size_t>(y)] = index;
    if (top + destinationHeight > boundary && index + 1 < destinationHeight) {
      rowWeight_[static_cast<std::size_t>(y)] =
          static_cast<std::uint32_t>(((boundary - top) * 256 + destinationHeight / 2) / destinationHeight);
    }
  }
  const std::size_t n = static_cast<std::size_t>(destinationWidth) * 3;
  if (wideSums_) current64_.assign(n, 0), next64_.assign(n, 0);
  else current32_.assign(n, 0), next32_.assign(n, 0);
}

void AreaReducer::shrinkRow(const std::uint8_t* row) {
  std::uint32_t* out = line_.data();
  for (const Span& s : columns_) {
    const std::uint8_t* p = row + static_cast<std::size_t>(s.first) * 4;
    std::uint32_t b = p[0] * s.firstWeight, g = p[1] * s.firstWeight, r = p[2] * s.firstWeight;
    p += 4;
    std::uint32_t wb = 0, wg = 0, wr = 0;
    for (int i = 0; i < s.whole; ++i, p += 4) wb += p[0], wg += p[1], wr += p[2];
    b += wb << 8, g += wg << 8, r += wr << 8;
    if (s.lastWeight) b += p[0] * s.lastWeight, g += p[1] * s.lastWeight, r += p[2] * s.lastWeight;
    // The average in 8.8 fixed point.
    out[0] = static_cast<std::uint32_t>((b * columnScale_) >> 16);
    out[1] = static_cast<std::uint32_t>((g * columnScale_) >> 16);
    out[2] = static_cast<std::uint32_t>((r * columnScale_) >> 16);
    out += 3;
  }
}

template <typename Sum>
void AreaReducer::accumulate(std::vector<Sum>& sums, std::uint32_t weight) {
  const std::size_t n = line_.size();
  Sum* s = sums.data();
  const std::uint32_t* l = line_.data();
  if (weight == 256) {
    for (std::size_t i = 0; i < n; ++i) s[i] += static_cast<Sum>(l[i]) << 8;
  } else {
    for (std::size_t i = 0; i < n; ++i) s[i] += static_cast<Sum>(l[i]) * weight;
  }
}

template <typename Sum>
void AreaReducer::writeRow(const std::vector<Sum>& sums, std::uint8_t* out) {
  // sums / (256 * 256 * source / destination rows), rounded.
  const std::uint64_t round = std::uint64_t{1} << 31;
  const Sum* s = sums.data();
  for (int x = 0; x < destinationWidth_; ++x, out += 4, s += 3) {
    out[0] = static_cast<std::uint8_t>(std::min<std::uint64_t>(255, (s[0] * rowScale_ + round) >> 32));
    out[1] = static_cast<std::uint8_t>(std::min<std::uint64_t>(255, (s[1] * rowScale_ + round) >> 32));
    out[2] = static_cast<std::uint8_t>(std::min<std::uint64_t>(255, (s[2] * rowScale_ + round) >> 32));
    out[3] = 255;
  }
}

void AreaReducer::addRow(const std::uint8_t* row, std::uint8_t* destination, std::size_t stride) {
  if (sourceRow_ >= static_cast<int>(rowIndex_.size())) return;
  shrinkRow(row);
  const int index = rowIndex_[static_cast<std::size_t>(sourceRow_)];
  const std::uint32_t weight = rowWeight_[static_cast<std::size_t>(sourceRow_)];
  if (wideSums_) {
    accumulate(current64_, weight);
    if (weight < 256) accumulate(next64_, 256 - weight);
  } else {
    accumulate(current32_, weight);
    if (weight < 256) accumulate(next32_, 256 - weight);
  }
  ++sourceRow_;
  const bool last = sourceRow_ == static_cast<int>(rowIndex_.size());
  if (last || rowIndex_[static_cast<std::size_t>(sourceRow_)] != index) {
    std::uint8_t* out = destination + static_cast<std::size_t>(index) * stride;
    if (wideSums_) {
      writeRow(current64_, out);
      current64_.swap(next64_);
      std::fill(next64_.begin(), next64_.end(), 0);
    } else {
      writeRow(current32_, out);
      current32_.swap(next32_);
      std::fill(next32_.begin(), next32_.end(), 0);
    }
  }
}

}  // namespace moravel
