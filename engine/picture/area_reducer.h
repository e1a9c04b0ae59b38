// Shrinks a picture row by row while it is decoded: every destination pixel is the average of
// the source area it covers, partial pixels at its edges weighted by how much of them it
// covers. Only a few rows of sums are held, never the whole source picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace moravel {

class AreaReducer {
 public:
  // Destination sizes must be at least 1 and at most the source's on each axis.
  AreaReducer(int sourceWidth, int sourceHeight, int destinationWidth, int destinationHeight);

  // Takes the next source row (4 bytes a pixel: B, G, R, unused). Each destination row is
  // written, as B, G, R, 255, to destination + row * stride once its last source row arrived.
  void addRow(const std::uint8_t* row, std::uint8_t* destination, std::size_t stride);

 private:
  // The source pixels one destination pixel (column or row) covers: `first` weighted
  // firstWeight / 256, then `whole` pixels in full, then one weighted lastWeight / 256.
  struct Span {
    int first;
    int whole;
    std::uint32_t firstWeight, lastWeight;
  };
  static std::vector<Span> spans(int source, int destination);
  void shrinkRow(const std::uint8_t* row);
  template <typename Sum>
  void accumulate(std::vector<Sum>& sums, std::uint32_t weight);
  template <typename Sum>
  void writeRow(const std::vector<Sum>& sums, std::uint8_t* out);

  int destinationWidth_;
  std::vector<Span> columns_;
  // For every source row: the destination row it starts in and the 256ths of it that fall there
  // (the rest falls into the next destination row).
  std::vector<int> rowIndex_;
  std::vector<std::uint32_t> rowWeight_;
  std::uint64_t columnScale_;  // 2^16 * destination / source width
  std::uint64_t rowScale_;     // 2^16 * destination / source height
  bool wideSums_;              // very tall reductions overflow 32-bit sums
  std::vector<std::uint32_t> line_;  // the current source row shrunk, 8.8 fixed point
  std::vector<std::uint32_t> current32_, next32_;
  std::vector<std::uint64_t> current64_, next64_;
  int sourceRow_ = 0;
};

}  // namespace moravel
