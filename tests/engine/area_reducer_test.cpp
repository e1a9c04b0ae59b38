#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "engine/picture/area_reducer.h"
#include "engine/picture/area_reducer_kernels.h"

namespace moravel {
namespace {

// Reduces a picture given as one grey value per pixel (B = G = R) and returns the grey
// values of the result, checking every pixel is grey and, at 4 bytes, ends in 255.
std::vector<int> reduce(const std::vector<std::vector<int>>& source, int width, int height, int pixelBytes) {
  const int sourceWidth = static_cast<int>(source[0].size());
  AreaReducer reducer(sourceWidth, static_cast<int>(source.size()), width, height, pixelBytes);
  const std::size_t stride = static_cast<std::size_t>(width) * pixelBytes + 5;  // padded rows
  std::vector<std::uint8_t> out(stride * height, 7);
  for (const auto& values : source) {
    std::vector<std::uint8_t> row;
    for (int v : values) row.insert(row.end(), {std::uint8_t(v), std::uint8_t(v), std::uint8_t(v), 0});
    reducer.addRow(row.data(), out.data(), stride);
  }
  std::vector<int> grey;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* p = out.data() + y * stride;
    for (int x = 0; x < width; ++x, p += pixelBytes) {
      EXPECT_EQ(p[0], p[1]);
      EXPECT_EQ(p[0], p[2]);
      if (pixelBytes == 4) {
        EXPECT_EQ(p[3], 255);
      }
      grey.push_back(p[0]);
    }
    EXPECT_EQ(out[y * stride + width * pixelBytes], 7) << "row padding overwritten";
  }
  return grey;
}

TEST(AreaReducer, EveryDestinationPixelIsTheAverageOfTheAreaItCovers) {
  struct Case {
    const char* what;
    std::vector<std::vector<int>> source;
    int width, height;
    std::vector<int> expected;
  };
  const std::vector<Case> cases = {
      {"2:1 both ways", {{0, 100, 200, 200}, {100, 100, 0, 0}}, 2, 1, {75, 100}},
      // 3 -> 2: the middle pixel is shared half and half.
      {"3:2 across", {{0, 90, 180}}, 2, 1, {30, 150}},
      {"3:2 down", {{0}, {90}, {180}}, 1, 2, {30, 150}},
      {"one pixel", {{10, 20, 30}, {40, 50, 60}}, 1, 1, {35}},
      {"unchanged", {{1, 2}, {3, 255}}, 2, 2, {1, 2, 3, 255}},
      {"odd width over the last pair", {{0, 30, 60, 90, 120, 150, 180, 210, 240, 250}}, 5, 1, {15, 75, 135, 195, 245}},
  };
  for (const Case& c : cases) {
    for (int pixelBytes : {3, 4}) {
      EXPECT_EQ(reduce(c.source, c.width, c.height, pixelBytes), c.expected) << c.what << ", " << pixelBytes;
    }
  }
}

TEST(AreaReducer, AFlatColourStaysExactWhateverTheRatio) {
  for (const auto& [sw, sh, dw, dh] : {std::array{1000, 750, 800, 600}, {4000, 3, 7, 1}, {13, 2000, 5, 3}, {641, 481, 640, 480}}) {
    std::vector<std::vector<int>> source(static_cast<std::size_t>(sh), std::vector<int>(static_cast<std::size_t>(sw), 201));
    for (int v : reduce(source, dw, dh, 3)) ASSERT_EQ(v, 201) << sw << "x" << sh << " -> " << dw << "x" << dh;
  }
}

}  // namespace
}  // namespace moravel

namespace moravel {
namespace {

// The fast loops and the plain ones must give the same bytes, for all tap counts the fast
// loops treat apart (one or two pairs, odd and even, many) and for both pixel sizes.
TEST(AreaReducer, FastAndPlainLoopsAgree) {
  std::uint32_t seed = 12345;
  const auto noise = [&] { return static_cast<std::uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24); };
  for (const auto& [sw, sh, dw, dh] : {std::array{1000, 750, 800, 600}, {9, 7, 4, 3}, {33, 5, 7, 5},
                                      {101, 3, 20, 1}, {640, 2, 3, 1}, {17, 17, 17, 17}}) {
    std::vector<std::uint8_t> picture(static_cast<std::size_t>(sw) * sh * 4);
    for (auto& b : picture) b = noise();
    for (int pixelBytes : {3, 4}) {
      std::vector<std::uint8_t> results[2];
      for (int plain = 0; plain < 2; ++plain) {
        reducer::usePlainLoops(plain != 0);
        AreaReducer r(sw, sh, dw, dh, pixelBytes);
        results[plain].assign(static_cast<std::size_t>(dw) * dh * pixelBytes, 0);
        for (int y = 0; y < sh; ++y) {
          r.addRow(picture.data() + static_cast<std::size_t>(y) * sw * 4, results[plain].data(),
                   static_cast<std::size_t>(dw) * pixelBytes);
        }
      }
      reducer::usePlainLoops(false);
      EXPECT_EQ(results[0], results[1]) << sw << "x" << sh << " -> " << dw << "x" << dh << ", " << pixelBytes;
    }
  }
}

}  // namespace
}  // namespace moravel
