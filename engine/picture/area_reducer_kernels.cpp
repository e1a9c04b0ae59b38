#include "engine/picture/area_reducer_kernels.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace moravel::reducer {
namespace {

void addWeightedTail(float* sums, float* spill, const std::uint8_t* row, std::size_t from, std::size_t n,
                     float weight, float spillWeight, Start start) {
  for (std::size_t i = from; i < n; ++i) {
    const float v = row[i];
    sums[i] = (start.sums ? 0.0f : sums[i]) + v * weight;
    if (spill) spill[i] = (start.spill ? 0.0f : spill[i]) + v * spillWeight;
  }
}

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

#if defined(__x86_64__)

// ---- SSE2: every x86-64 processor has it.

void addWeightedSse2(float* sums, float* spill, const std::uint8_t* row, std::size_t n, float weight,
                     float spillWeight, Start start) {
  const __m128 keepSums = start.sums ? _mm_setzero_ps() : _mm_castsi128_ps(_mm_set1_epi32(-1));
  const __m128 keepSpill = start.spill ? _mm_setzero_ps() : _mm_castsi128_ps(_mm_set1_epi32(-1));
  std::size_t i = 0;
  const __m128i zero = _mm_setzero_si128();
  const __m128 w = _mm_set1_ps(weight), sw = _mm_set1_ps(spillWeight);
  for (; i + 16 <= n; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
    const __m128i low = _mm_unpacklo_epi8(bytes, zero), high = _mm_unpackhi_epi8(bytes, zero);
    const __m128 values[4] = {_mm_cvtepi32_ps(_mm_unpacklo_epi16(low, zero)),
                              _mm_cvtepi32_ps(_mm_unpackhi_epi16(low, zero)),
                              _mm_cvtepi32_ps(_mm_unpacklo_epi16(high, zero)),
                              _mm_cvtepi32_ps(_mm_unpackhi_epi16(high, zero))};
    for (int k = 0; k < 4; ++k) {
      float* s = sums + i + 4 * k;
      _mm_storeu_ps(s, _mm_add_ps(_mm_and_ps(_mm_loadu_ps(s), keepSums), _mm_mul_ps(values[k], w)));
    }
    if (spill) {
      for (int k = 0; k < 4; ++k) {
        float* t = spill + i + 4 * k;
        _mm_storeu_ps(t, _mm_add_ps(_mm_and_ps(_mm_loadu_ps(t), keepSpill), _mm_mul_ps(values[k], sw)));
      }
    }
  }
  addWeightedTail(sums, spill, row, i, n, weight, spillWeight, start);
}

// Rounds the four channels, keeps them within 0..255 and packs B, G, R into one word.
std::uint32_t packChannels(__m128 acc) {
  const __m128i values = _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(acc, _mm_setzero_ps()), _mm_set1_ps(255.0f)));
  const __m128i words = _mm_packs_epi32(values, values);
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
}

__m128 columnSse2(const float* sums, const ColumnTaps& c, int d) {
  const float* s = sums + static_cast<std::size_t>(c.first[d]) * 4;
  __m128 acc = _mm_setzero_ps();
  for (int k = 0; k < c.taps; ++k) {
    acc = _mm_add_ps(acc, _mm_mul_ps(_mm_loadu_ps(s + 4 * k), _mm_set1_ps(c.weights[weightIndex(d, k, c.taps)])));
  }
  return acc;
}

void writeColumnsSse2(const float* sums, const ColumnTaps& c, int pixelBytes, std::uint8_t* out) {
  for (int d = 0; d < c.width; ++d, out += pixelBytes) storePixel(out, packChannels(columnSse2(sums, c, d)), pixelBytes);
}

// ---- AVX2 with FMA: two columns, or eight values, at a time.

__attribute__((target("avx2,fma"))) void addWeightedAvx2(float* sums, float* spill, const std::uint8_t* row,
                                                         std::size_t n, float weight, float spillWeight,
                                                         Start start) {
  std::size_t i = 0;
  const __m256 w = _mm256_set1_ps(weight), sw = _mm256_set1_ps(spillWeight);
  const __m256 keepSums = start.sums ? _mm256_setzero_ps() : _mm256_castsi256_ps(_mm256_set1_epi32(-1));
  const __m256 keepSpill = start.spill ? _mm256_setzero_ps() : _mm256_castsi256_ps(_mm256_set1_epi32(-1));
  for (; i + 8 <= n; i += 8) {
    const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + i));
    const __m256 values = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(bytes));
    _mm256_storeu_ps(sums + i, _mm256_fmadd_ps(values, w, _mm256_and_ps(_mm256_loadu_ps(sums + i), keepSums)));
    if (spill) {
      _mm256_storeu_ps(spill + i, _mm256_fmadd_ps(values, sw, _mm256_and_ps(_mm256_loadu_ps(spill + i), keepSpill)));
    }
  }
  addWeightedTail(sums, spill, row, i, n, weight, spillWeight, start);
}

__attribute__((target("avx2,fma"))) void writeColumnsAvx2(const float* sums, const ColumnTaps& c,
                                                          int pixelBytes, std::uint8_t* out) {
  int d = 0;
  for (; d + 2 <= c.width; d += 2, out += 2 * pixelBytes) {
    const float* s0 = sums + static_cast<std::size_t>(c.first[d]) * 4;
    const float* s1 = sums + static_cast<std::size_t>(c.first[d + 1]) * 4;
    const float* w = c.weights + weightIndex(d, 0, c.taps);
    // Spreads the two columns' weights over the four channels of each.
    const __m256i spread = _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1);
    __m256 acc = _mm256_setzero_ps();
    for (int k = 0; k < c.taps; ++k, w += 2) {
      const __m256 v = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(s0 + 4 * k)),
                                            _mm_loadu_ps(s1 + 4 * k), 1);
      const __m256 pair = _mm256_castpd_ps(_mm256_broadcast_sd(reinterpret_cast<const double*>(w)));
      acc = _mm256_fmadd_ps(v, _mm256_permutevar8x32_ps(pair, spread), acc);
    }
    // Rounded; the saturating packs keep every channel within 0..255.
    const __m256i values = _mm256_cvtps_epi32(acc);
    const __m128i words = _mm_packs_epi32(_mm256_castsi256_si128(values), _mm256_extracti128_si256(values, 1));
    const __m128i bytes = _mm_packus_epi16(words, words);  // B G R x B G R x in the low 8 bytes
    if (pixelBytes == 4) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_or_si128(bytes, _mm_set1_epi32(static_cast<int>(0xFF000000u))));
    } else {
      const __m128i packed = _mm_shuffle_epi8(bytes, _mm_setr_epi8(0, 1, 2, 4, 5, 6, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1));
      // Eight bytes at once where the two beyond this pair belong to the next pixel, which
      // overwrites them; six at the end of the row.
      if (d + 2 < c.width) _mm_storel_epi64(reinterpret_cast<__m128i*>(out), packed);
      else std::memcpy(out, &packed, 6);
    }
  }
  if (d < c.width) storePixel(out, packChannels(columnSse2(sums, c, d)), pixelBytes);
}

bool hasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return has;
}

#endif

}  // namespace

void addWeighted(float* sums, float* spill, const std::uint8_t* row, std::size_t n, float weight,
                 float spillWeight, Start start) {
#if defined(__x86_64__)
  if (hasAvx2()) return addWeightedAvx2(sums, spill, row, n, weight, spillWeight, start);
  return addWeightedSse2(sums, spill, row, n, weight, spillWeight, start);
#else
  addWeightedTail(sums, spill, row, 0, n, weight, spillWeight, start);
#endif
}

void writeColumns(const float* sums, const ColumnTaps& c, int pixelBytes, std::uint8_t* out) {
#if defined(__x86_64__)
  if (hasAvx2()) writeColumnsAvx2(sums, c, pixelBytes, out);
  else writeColumnsSse2(sums, c, pixelBytes, out);
#else
  for (int d = 0; d < c.width; ++d, out += pixelBytes) {
    const float* s = sums + static_cast<std::size_t>(c.first[d]) * 4;
    std::uint32_t bgr = 0;
    for (int ch = 0; ch < 3; ++ch) {
      float acc = 0;
      for (int k = 0; k < c.taps; ++k) acc += s[4 * k + ch] * c.weights[weightIndex(d, k, c.taps)];
      bgr |= static_cast<std::uint32_t>(std::clamp(acc + 0.5f, 0.0f, 255.0f)) << (8 * ch);
    }
    storePixel(out, bgr, pixelBytes);
  }
#endif
}

void prepareForWriting(std::uint8_t* begin, std::size_t size) {
  for (std::size_t offset = 0; offset < size; offset += 64) __builtin_prefetch(begin + offset, 1, 3);
}

}  // namespace moravel::reducer
