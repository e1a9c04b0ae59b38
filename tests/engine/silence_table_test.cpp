/*
 * Tests FindSilenceBlock, which looks up a fixed byte block of near-silence by channel count,
 * sample rate and bit depth, and returns nothing for formats it has no row for. The format helper
 * fills in only the fields these tests vary. samples16 turns a 16-bit block back into signed
 * sample values. The tests check four things: that each listed combination gives a block of
 * kSilenceBlockFrames frames of that format, and unknown ones give none; that the 16-bit blocks
 * hold exact sample values in little-endian byte order; that each 8-bit block repeats one byte;
 * and that the format tag plays no part in the lookup.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/composer/silence.h"

namespace moravel {
namespace {

// The tag defaults to PCM, so most callers pass only channels, rate and bits.
avi::WAVEFORMATEX format(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                         std::uint16_t tag = avi::WAVE_FORMAT_PCM) {
  avi::WAVEFORMATEX f;
  f.wFormatTag = tag;
  f.nChannels = channels;
  f.nSamplesPerSec = rate;
  f.wBitsPerSample = bits;
  return f;
}

// An absent block yields an empty vector, so a comparison against a list fails with a readable
// diff instead of dereferencing an empty optional.
std::vector<std::int16_t> samples16(std::uint16_t channels, std::uint32_t rate) {
  const auto block = FindSilenceBlock(format(channels, rate, 16));
  std::vector<std::int16_t> out;
  if (!block) return out;
  // The i + 1 < size bound never reads a lone trailing byte. Each pair is taken low byte first,
  // e.g. bytes 06 00 give 6.
  for (std::size_t i = 0; i + 1 < block->size(); i += 2) {
    // The cast to int16 turns 0xFFFF into -1, which is how negative samples come out signed.
    out.push_back(static_cast<std::int16_t>((*block)[i] | ((*block)[i + 1] << 8)));
  }
  return out;
}

TEST(SilenceTable, BlockSizeForEveryCombination) {
  struct Case {
    std::uint16_t channels;
    std::uint32_t rate;
    std::uint16_t bits;
    std::size_t size;  // 0: no block
  };
  // Each of these rates gets the same four rows, so one loop covers 24 cases.
  const std::vector<std::uint32_t> rates = {11025, 16000, 22050, 32000, 44100, 48000};
  std::vector<Case> cases;
  for (const auto rate : rates) {
    cases.push_back({2, rate, 16, 64});
    cases.push_back({2, rate, 8, 32});
    cases.push_back({1, rate, 16, 32});
    cases.push_back({1, rate, 8, 16});
  }
  // 32075 Hz has its own rows, except mono 16-bit.
  cases.push_back({2, 32075, 16, 64});
  cases.push_back({2, 32075, 8, 32});
  cases.push_back({1, 32075, 16, 0});
  cases.push_back({1, 32075, 8, 16});
  // Formats the table does not know.
  cases.push_back({2, 8000, 16, 0});
  cases.push_back({1, 96000, 16, 0});
  cases.push_back({2, 44100, 24, 0});
  cases.push_back({2, 44100, 32, 0});
  cases.push_back({3, 44100, 16, 0});
  // Zero channels would make the formula give 0 bytes, so this row checks that the lookup refuses
  // it instead of returning a zero-length block.
  cases.push_back({0, 44100, 16, 0});
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.channels << " ch " << c.rate << " Hz " << c.bits << " bit");
    const auto block = FindSilenceBlock(format(c.channels, c.rate, c.bits));
    if (c.size == 0) {
      EXPECT_FALSE(block.has_value());
    } else {
      ASSERT_TRUE(block.has_value());
      EXPECT_EQ(block->size(), c.size);
      EXPECT_EQ(block->size(), kSilenceBlockFrames * c.channels * c.bits / 8);
    }
  }
}

TEST(SilenceTable, SixteenBitSamplesAreSignedLittleEndianPairs) {
  // A stereo block is 16 frames × 2 channels, giving these 32 values; the mono rows below give 16.
  EXPECT_EQ(samples16(2, 44100),
            (std::vector<std::int16_t>{0, 6, 1, 6, 0, 5, 1, 6, 1, 6, 1, 7, 2, 7, 2, 6,
                                       2, 8, 3, 7, 3, 8, 2, 8, 4, 7, 4, 8, 4, 9, 4, 9}));
  EXPECT_EQ(samples16(2, 32075),
            (std::vector<std::int16_t>{1, 6, 0, 5, 1, 6, 1, 6, 2, 7, 2, 7, 3, 7, 2, 7,
                                       2, 8, 3, 8, 3, 8, 4, 8, 4, 9, 4, 9, 6, 8, 5, 8}));
  EXPECT_EQ(samples16(2, 22050),
            (std::vector<std::int16_t>{-1, 6, 1, 6, 1, 7, 2, 6, 2, 7, 3, 7, 3, 8, 4, 8,
                                       5, 9, 4, 9, 5, 9, 5, 9, 5, 10, 7, 10, 7, 10, 6, 10}));
  EXPECT_EQ(samples16(1, 32000),
            (std::vector<std::int16_t>{-1, 0, 1, 2, 2, 2, 2, 3, 3, 4, 3, 4, 5, 5, 5, 5}));
  EXPECT_EQ(samples16(1, 11025),
            (std::vector<std::int16_t>{0, 2, 2, 3, 4, 5, 7, 8, 8, 9, 9, 9, 9, 10, 9, 9}));
  // -1 is stored as FF FF.
  const auto block = FindSilenceBlock(format(2, 16000, 16));
  ASSERT_TRUE(block.has_value());
  EXPECT_EQ((*block)[0], 0xFF);
  EXPECT_EQ((*block)[1], 0xFF);
  // The last pair, bytes 62 and 63, is low byte 9 and high byte 0, so the final sample is 9.
  EXPECT_EQ((*block)[62], 9);
  EXPECT_EQ((*block)[63], 0);
}

TEST(SilenceTable, EightBitBlocksRepeatOneValue) {
  struct Case {
    std::uint16_t channels;
    std::uint32_t rate;
    std::uint8_t value;
  };
  const Case cases[] = {
      {2, 48000, 0x80}, {2, 32075, 0x80}, {2, 32000, 0x80}, {2, 22050, 0x80}, {2, 11025, 0x80},
      {2, 44100, 0x7F}, {2, 16000, 0x7F}, {1, 48000, 0x80}, {1, 44100, 0x80}, {1, 16000, 0x80},
      {1, 32075, 0x7F}, {1, 32000, 0x7F}, {1, 22050, 0x7F}, {1, 11025, 0x7F}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.channels << " ch " << c.rate << " Hz");
    const auto block = FindSilenceBlock(format(c.channels, c.rate, 8));
    ASSERT_TRUE(block.has_value());
    // Every byte of the block must equal the case's single value, whatever the block's length.
    for (const std::uint8_t b : *block) EXPECT_EQ(b, c.value);
  }
}

TEST(SilenceTable, FormatTagIsNotLookedAt) {
  const auto pcm = FindSilenceBlock(format(2, 48000, 16));
  const auto other = FindSilenceBlock(format(2, 48000, 16, avi::WAVE_FORMAT_EXTENSIBLE));
  ASSERT_TRUE(pcm && other);
  // This compares data pointers, not contents, so both lookups must return the very same table
  // entry.
  EXPECT_EQ(pcm->data(), other->data());
}

}  // namespace
}  // namespace moravel
