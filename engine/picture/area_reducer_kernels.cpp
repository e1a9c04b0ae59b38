/*
 * Shrinks decoded rows across and writes finished destination rows, using either plain loops or
 * AVX2 with FMA versions. The choice is made on every call to addRowAcross or writeRow: the
 * processor test runs once, and the usePlainLoops flag is read each time. addRowAcross multiplies
 * source bytes by integer tap weights into 32-bit sums, then scales them by a float row weight
 * into one or two float sum rows. The AVX2 path handles two columns per step, with templates
 * fixing the tap-pair count for one or two pairs and whether there is a spill row. A lone last
 * column, and the last pixels when writing, go to the plain loops.
 */
#include "engine/picture/area_reducer_kernels.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace moravel::reducer {
namespace {

// Read on every call by hasAvx2, so a test can switch implementations between calls; relaxed
// ordering, because it guards no other data.
std::atomic<bool> plainLoops{false};

// bgr holds B in bits 0 to 7, G in 8 to 15 and R in 16 to 23; on a big-endian machine the 4-byte
// case falls through to byte stores.
void storePixel(std::uint8_t* out, std::uint32_t bgr, int pixelBytes) {
  if (pixelBytes == 4) {
    const std::uint32_t word = bgr | 0xFF000000u;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(out, &word, 4);  // one store; bytes B, G, R, 255
      return;
    }
    out[3] = 255;
  }
  out[0] = static_cast<std::uint8_t>(bgr);
  out[1] = static_cast<std::uint8_t>(bgr >> 8);
  out[2] = static_cast<std::uint8_t>(bgr >> 16);
}

// ---- Plain C++.

void addRowAcrossPlain(const std::uint8_t* row, const Columns& c, float* sums, float weight, float* spill,
                       float spillWeight, Start start) {
  for (int d = 0; d < c.width; ++d) {
    const std::uint8_t* p = row + static_cast<std::size_t>(c.first[d]) * 4;
    for (int ch = 0; ch < 4; ++ch) {
      std::int32_t across = 0;
      // Weights add up to kWeightOne, so across is at most 255 * 16384 and fits in 32 bits; e.g.
      // two taps of 8192 over B 100 and 200 give 2457600, which is 150 * 16384.
      for (int k = 0; k < c.taps; ++k) across += p[4 * k + ch] * tapWeight(c, d, k);
      const float v = static_cast<float>(across);
      float& s = sums[4 * d + ch];
      // A starting row replaces what the previous destination row left here, so the buffers need
      // no clearing; the fourth, unused channel is summed too and dropped when writing.
      s = (start.sums ? 0.0f : s) + v * weight;
      if (spill) {
        float& t = spill[4 * d + ch];
        t = (start.spill ? 0.0f : t) + v * spillWeight;
      }
    }
  }
}

std::uint32_t roundChannels(const float* s) {
  std::uint32_t bgr = 0;
  for (int ch = 0; ch < 3; ++ch) {
    // Rounded to nearest, then clamped, so a value slightly outside 0..255 does not wrap.
    const long v = std::lrint(s[ch]);
    bgr |= static_cast<std::uint32_t>(std::clamp(v, 0L, 255L)) << (8 * ch);
  }
  return bgr;
}

void writeRowPlain(const float* sums, int width, int pixelBytes, std::uint8_t* out) {
  for (int d = 0; d < width; ++d, out += pixelBytes) storePixel(out, roundChannels(sums + 4 * d), pixelBytes);
}

#if defined(__x86_64__)

// ---- AVX2 with FMA: two destination pixels at a time across, four when writing.

// kPairs > 0 fixes the number of tap pairs at compile time (the common small reductions);
// 0 reads it from the columns.
template <int kPairs, bool kOddTaps, bool kSpill>
__attribute__((target("avx2,fma"))) void addRowAcrossAvx2(const std::uint8_t* row, const Columns& c,
                                                          float* sums, float weight, float* spill,
                                                          float spillWeight, Start start) {
  const int pairs = kPairs > 0 ? kPairs : c.pairs();
  // Two source pixels' bytes B G R x B G R x become channel pairs B B G G R R x x.
  const __m128i pairChannels = _mm_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15);
  // The two columns' weight words spread over the four channels of each.
  const __m256i spread = _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1);
  const __m256 w = _mm256_set1_ps(weight), sw = _mm256_set1_ps(spillWeight);
  // All ones keep the loaded sums and zero clears them, so the fused multiply-add either adds or
  // replaces without a branch.
  const __m256 keepSums = start.sums ? _mm256_setzero_ps() : _mm256_castsi256_ps(_mm256_set1_epi32(-1));
  const __m256 keepSpill = start.spill ? _mm256_setzero_ps() : _mm256_castsi256_ps(_mm256_set1_epi32(-1));
  int d = 0;
  // Eight floats are two destination pixels of four channels each.
  for (; d + 2 <= c.width; d += 2) {
    const std::uint8_t* a = row + static_cast<std::size_t>(c.first[d]) * 4;
    const std::uint8_t* b = row + static_cast<std::size_t>(c.first[d + 1]) * 4;
    // pairIndex interleaves columns d and d + 1, so words[0] and words[1] are pair p of each,
    // which is why words steps by 2.
    const std::uint32_t* words = c.weights + pairIndex(d, 0, pairs);
    __m256i across = _mm256_setzero_si256();
    for (int p = 0; p < pairs; ++p, a += 8, b += 8, words += 2) {
      // The 64-bit load puts column d's word in lane 0 and d + 1's in lane 1; spread copies them
      // to the low and high four lanes, matching the pixels, where each 32-bit lane holds one
      // channel's two 16-bit taps.
      const __m256i weights = _mm256_permutevar8x32_epi32(
          _mm256_castsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(words))), spread);
      __m256i pixels;
      if (kOddTaps && p == pairs - 1) {
        // The last tap alone: read only its pixel, each channel paired with a zero.
        std::int32_t pa, pb;
        std::memcpy(&pa, a, 4);
        std::memcpy(&pb, b, 4);
        // Each byte becomes a 32-bit lane whose high 16 bits are zero, so madd pairs it with tap
        // 2p and the zero with the high weight half, which is 0 for a missing tap; no byte past
        // the last tap is read.
        pixels = _mm256_cvtepu8_epi32(_mm_set_epi32(0, 0, pb, pa));
      } else {
        const __m128i two = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)),
                                               _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b)));
        // a's eight bytes then b's, shuffled into B0 B1 G0 G1 R0 R1 x0 x1 for each column and
        // widened to 16-bit.
        pixels = _mm256_cvtepu8_epi16(_mm_shuffle_epi8(two, pairChannels));
      }
      // Each 32-bit lane gets pixel(2p) * w(2p) + pixel(2p + 1) * w(2p + 1); weights are at most
      // kWeightOne = 16384, so reading them as signed 16-bit is exact.
      across = _mm256_add_epi32(across, _mm256_madd_epi16(pixels, weights));
    }
    const __m256 v = _mm256_cvtepi32_ps(across);
    float* s = sums + 4 * d;
    _mm256_storeu_ps(s, _mm256_fmadd_ps(v, w, _mm256_and_ps(_mm256_loadu_ps(s), keepSums)));
    if (kSpill) {
      float* t = spill + 4 * d;
      _mm256_storeu_ps(t, _mm256_fmadd_ps(v, sw, _mm256_and_ps(_mm256_loadu_ps(t), keepSpill)));
    }
  }
  if (d < c.width) {
    // A lone last column (d is even): seen as column 0 of a one-column row.
    const Columns one{c.first + d, c.weights + pairIndex(d, 0, pairs), c.taps, 1};
    // Column d's words also start at pairIndex(d, 0, pairs) and step by 2, exactly as column 0 of
    // the one-column view does.
    addRowAcrossPlain(row, one, sums + 4 * d, weight, kSpill ? spill + 4 * d : nullptr, spillWeight, start);
  }
}

template <int kPairs, bool kOddTaps>
void addRowAcrossAvx2(const std::uint8_t* row, const Columns& c, float* sums, float weight, float* spill,
                      float spillWeight, Start start) {
  // Choosing the spill variant here keeps the branch on spill out of the inner loop.
  if (spill) addRowAcrossAvx2<kPairs, kOddTaps, true>(row, c, sums, weight, spill, spillWeight, start);
  else addRowAcrossAvx2<kPairs, kOddTaps, false>(row, c, sums, weight, spill, spillWeight, start);
}

void addRowAcrossAvx2(const std::uint8_t* row, const Columns& c, float* sums, float weight, float* spill,
                      float spillWeight, Start start) {
  const bool odd = c.taps % 2 != 0;
  // One or two pairs get a fixed loop count; other widths read it from the columns. Odd taps
  // select the lone-tap load only where the last pair is half empty.
  switch (c.pairs()) {
    case 1:
      if (odd) return addRowAcrossAvx2<1, true>(row, c, sums, weight, spill, spillWeight, start);
      return addRowAcrossAvx2<1, false>(row, c, sums, weight, spill, spillWeight, start);
    case 2:
      if (odd) return addRowAcrossAvx2<2, true>(row, c, sums, weight, spill, spillWeight, start);
      return addRowAcrossAvx2<2, false>(row, c, sums, weight, spill, spillWeight, start);
    default:
      if (odd) return addRowAcrossAvx2<0, true>(row, c, sums, weight, spill, spillWeight, start);
      return addRowAcrossAvx2<0, false>(row, c, sums, weight, spill, spillWeight, start);
  }
}

__attribute__((target("avx2,fma"))) void writeRowAvx2(const float* sums, int width, int pixelBytes,
                                                      std::uint8_t* out) {
  // After the per-lane packs, the low lane holds pixels d and d + 2 and the high lane d + 1 and d
  // + 3; words 0, 4, 1, 5 put them back in order.
  const __m256i laneOrder = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  // Keeps B, G, R of each pixel; the -1 indices give zero bytes.
  const __m128i dropUnused = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  int d = 0;
  for (; d + 4 <= width; d += 4, out += 4 * pixelBytes) {
    // Rounded; the saturating packs keep every channel within 0..255.
    const __m256i low = _mm256_cvtps_epi32(_mm256_loadu_ps(sums + 4 * d));
    const __m256i high = _mm256_cvtps_epi32(_mm256_loadu_ps(sums + 4 * d + 8));
    const __m256i words = _mm256_packs_epi32(low, high);           // per 128-bit lane
    const __m256i bytes = _mm256_packus_epi16(words, words);       // per 128-bit lane
    const __m128i pixels = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(bytes, laneOrder));
    if (pixelBytes == 4) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(pixels, _mm_set1_epi32(static_cast<int>(0xFF000000u))));
    } else {
      const __m128i packed = _mm_shuffle_epi8(pixels, dropUnused);
      // Sixteen bytes at once where the four beyond these pixels belong to the next pixels,
      // which overwrite them; twelve at the end of the row.
      if (d + 8 <= width) _mm_storeu_si128(reinterpret_cast<__m128i*>(out), packed);
      else std::memcpy(out, &packed, 12);
    }
  }
  // The zero to three pixels left over; out has already moved past the written ones.
  writeRowPlain(sums + 4 * d, width - d, pixelBytes, out);
}

bool hasAvx2() {
  // The target attribute needs both features, so both are tested, once per process.
  static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return has && !plainLoops.load(std::memory_order_relaxed);
}

#else

bool hasAvx2() { return false; }

#endif

}  // namespace

void addRowAcross(const std::uint8_t* row, const Columns& columns, float* sums, float weight, float* spill,
                  float spillWeight, Start start) {
#if defined(__x86_64__)
  if (hasAvx2()) return addRowAcrossAvx2(row, columns, sums, weight, spill, spillWeight, start);
#endif
  addRowAcrossPlain(row, columns, sums, weight, spill, spillWeight, start);
}

void writeRow(const float* sums, int width, int pixelBytes, std::uint8_t* out) {
#if defined(__x86_64__)
  if (hasAvx2()) return writeRowAvx2(sums, width, pixelBytes, out);
#endif
  writeRowPlain(sums, width, pixelBytes, out);
}

// Takes effect from the next addRowAcross or writeRow call.
void usePlainLoops(bool plain) { plainLoops.store(plain, std::memory_order_relaxed); }

}  // namespace moravel::reducer
