// Shrinks a picture row by row while it is decoded: every destination pixel is the average of
// the source area it covers, partial pixels at its edges weighted by how much of them it
// covers. Each source row is shrunk across as it arrives and added into at most two
// destination rows of sums; the whole source picture is never held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace moravel {

class AreaReducer {
 public:
  // Destination sizes must be at least 1 and at most the source's on each axis.
  // destinationPixelBytes: 4 (B, G, R, 255) or 3 (B, G, R).
  AreaReducer(int sourceWidth, int sourceHeight, int destinationWidth, int destinationHeight,
              int destinationPixelBytes = 4);

  // Takes the next source row (4 bytes a pixel: B, G, R, unused). Each destination row is
  // written to destination + row * stride once its last source row arrived.
  void addRow(const std::uint8_t* row, std::uint8_t* destination, std::size_t stride);

 private:
  int destinationWidth_;
  int pixelBytes_;
  // Across: destination column d sums `taps_` source pixels from columnFirst_[d] with the
  // integer weights laid out as reducer::Columns describes.
  int taps_ = 1;
  std::vector<int> columnFirst_;
  std::vector<std::uint32_t> columnWeights_;
  // Down: for every source row, the destination row it starts in and the share of the row's
  // weight that falls there (the rest falls into the next destination row).
  std::vector<int> rowIndex_;
  std::vector<float> rowWeight_, rowSpill_;
  // Sums of the destination row being gathered and the next one, 4 floats a pixel.
  std::vector<float> current_, next_;
  bool currentEmpty_ = true, nextEmpty_ = true;  // holding nothing yet: the next row sets them
  int sourceRow_ = 0;
};

}  // namespace moravel
