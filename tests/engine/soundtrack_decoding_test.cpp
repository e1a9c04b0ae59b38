// Compressed sound read through the AVI layer: the FLAC test bench's files (odd rates, depths
// and channel counts) give exactly the samples ffmpeg decodes, reads in any order give the
// same samples, and its faulty files are refused with a reason or read cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/avi/avi_handles.h"
#include "engine/avi/avi_reader.h"
#include "engine/avi/avi_services.h"
#include "tests/support/ffmpeg_oracle.h"
#include "tests/support/test_paths.h"

namespace moravel {
namespace {

using namespace avi;

// Result of openSound. When opening fails, only result is set and the handles stay empty;
// otherwise the handles own the file and its first audio stream, and wave holds the stream's
// format.
struct Opened {
  HRESULT result = AVIERR_OK;
  FileHandle file;
  StreamHandle stream;
  WAVEFORMATEX wave{};
};

Opened openSound(const std::string& path) {
  Opened o;
  PAVIFILE file = nullptr;
  // On failure the function returns before any handle is filled, so callers must check result
  // before they touch stream.
  o.result = AVIFileOpenA(&file, path, OF_READ);
  if (o.result != AVIERR_OK) return o;
  o.file.reset(file);
  PAVISTREAM stream = nullptr;
  EXPECT_EQ(AVIFileGetStream(file, &stream, streamtypeAUDIO, 0), AVIERR_OK);
  o.stream.reset(stream);
  // size goes in as the room in o.wave and is updated by the read.
  std::int32_t size = sizeof o.wave;
  EXPECT_EQ(AVIStreamReadFormat(stream, 0, &o.wave, &size), AVIERR_OK);
  return o;
}

// Samples [start, start + count) as bytes, read in pieces of `piece` sample frames.
std::vector<std::uint8_t> readSamples(PAVISTREAM s, std::int32_t start, std::int32_t count, std::int32_t piece,
                                      int blockAlign) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(count) * static_cast<std::size_t>(blockAlign));
  std::int32_t done = 0;
  while (done < count) {
    std::int32_t bytes = 0, samples = 0;
    // The last piece is cut down to what is left, e.g. count 3000 with piece 700 ends with a read
    // of 200.
    const std::int32_t want = std::min(piece, count - done);
    const HRESULT r = AVIStreamRead(s, start + done, want, out.data() + static_cast<std::size_t>(done) * blockAlign,
                                    want * blockAlign, &bytes, &samples);
    EXPECT_EQ(r, AVIERR_OK);
    // Stopping on zero samples keeps the loop from spinning forever at the end of the stream.
    if (r != AVIERR_OK || samples <= 0) break;
    // Advances by the frames the stream reports, which may be fewer than asked.
    done += samples;
  }
  // A short read leaves a shorter vector, so it shows up as a size mismatch with the expected
  // bytes.
  out.resize(static_cast<std::size_t>(done) * static_cast<std::size_t>(blockAlign));
  return out;
}

std::vector<std::uint8_t> ffmpegSamples(const std::string& path, int channels) {
  // Asks ffmpeg for raw signed 16-bit little-endian with the channel count the reader reported, so
  // any fold-down the reader does must match ffmpeg's.
  const auto r = testing::runProcess({"ffmpeg", "-v", "error", "-i", path, "-f", "s16le", "-ac", std::to_string(channels), "-"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return {r.out.begin(), r.out.end()};
}

TEST(SoundtrackDecoding, TheFlacTestBenchGivesExactlyWhatFfmpegDecodes) {
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(testing::media("flac-testbench/subset"))) {
    if (entry.path().extension() != ".flac") continue;
    const std::string path = entry.path().string();
    SCOPED_TRACE(path);
    const Opened o = openSound(path);
    ASSERT_EQ(o.result, AVIERR_OK) << lastAudioDecodeReason();
    const int channels = o.wave.nChannels;
    // Whatever the source depth and channel count, the reader must present 16-bit PCM in mono or
    // stereo, with 2 bytes per channel in each frame, e.g. 4 for stereo.
    EXPECT_EQ(o.wave.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(o.wave.wBitsPerSample, 16);
    EXPECT_TRUE(channels == 1 || channels == 2);
    EXPECT_EQ(o.wave.nBlockAlign, 2 * channels);
    const auto expected = ffmpegSamples(path, channels);
    const std::int32_t length = AVIStreamLength(o.stream.get());
    // The length is in sample frames, so frames × block align must equal ffmpeg's byte count.
    EXPECT_EQ(static_cast<std::size_t>(length) * o.wave.nBlockAlign, expected.size());
    // EXPECT_TRUE on == keeps a failure from printing both whole sample vectors.
    EXPECT_TRUE(readSamples(o.stream.get(), 0, length, 4096, o.wave.nBlockAlign) == expected);
    ++files;
  }
  // Guards against an empty or missing directory passing without testing anything.
  EXPECT_GE(files, 10);
}

TEST(SoundtrackDecoding, ReadsInAnyOrderGiveTheSameSamples) {
  const std::string path = testing::media("flac-testbench/subset/41 - 6 channels (5.1).flac");
  const Opened o = openSound(path);
  ASSERT_EQ(o.result, AVIERR_OK);
  const int block = o.wave.nBlockAlign;
  const std::int32_t length = AVIStreamLength(o.stream.get());
  // Leaves room for every read below, the latest of which ends at length / 2 + 4000.
  ASSERT_GT(length, 20000);
  // One large sequential read serves as the reference that the other reads are cut from.
  const auto whole = readSamples(o.stream.get(), 0, length, 65536, block);
  const auto slice = [&](std::int32_t from, std::int32_t count) {
    return std::vector<std::uint8_t>(whole.begin() + static_cast<std::ptrdiff_t>(from) * block,
                                     whole.begin() + static_cast<std::ptrdiff_t>(from + count) * block);
  };
  struct Read {
    std::int32_t start, count, piece;
  };
  // Forward, back to the start, a jump ahead, one sample, the very end.
  for (const Read r : {Read{5000, 3000, 700}, Read{0, 1200, 1200}, Read{length / 2, 4000, 333}, Read{17, 1, 1},
                       Read{length - 10, 10, 64}}) {
    EXPECT_TRUE(readSamples(o.stream.get(), r.start, r.count, r.piece, block) == slice(r.start, r.count)) << r.start;
  }
  // Asking for the size only, and beyond the end.
  std::int32_t bytes = 0, samples = 0;
  // A null buffer asks only for sizes: 100 frames give 100 × block bytes.
  EXPECT_EQ(AVIStreamRead(o.stream.get(), 10, 100, nullptr, 0, &bytes, &samples), AVIERR_OK);
  EXPECT_EQ(bytes, 100 * block);
  EXPECT_EQ(samples, 100);
  std::vector<std::uint8_t> buffer(64);
  EXPECT_EQ(AVIStreamRead(o.stream.get(), length + 1, 1, buffer.data(), 64, &bytes, &samples), AVIERR_NODATA);
  // A buffer one byte smaller than a single frame cannot hold any sample.
  EXPECT_EQ(AVIStreamRead(o.stream.get(), 0, 100, buffer.data(), block - 1, &bytes, &samples), AVIERR_BUFFERTOOSMALL);
}

TEST(SoundtrackDecoding, FaultyFilesAreRefusedWithAReasonOrReadCleanly) {
  int refused = 0;
  for (const auto& entry : std::filesystem::directory_iterator(testing::media("flac-testbench/faulty"))) {
    if (entry.path().extension() != ".flac") continue;
    const std::string path = entry.path().string();
    SCOPED_TRACE(path);
    const Opened o = openSound(path);
    if (o.result != AVIERR_OK) {
      // Only these two codes are allowed for a refusal, and only the bad-format one must carry a
      // decode reason.
      EXPECT_TRUE(o.result == AVIERR_BADFORMAT || o.result == REGDB_E_CLASSNOTREG) << o.result;
      if (o.result == AVIERR_BADFORMAT) {
        EXPECT_FALSE(lastAudioDecodeReason().empty());
      }
      ++refused;
      continue;
    }
    const std::int32_t length = AVIStreamLength(o.stream.get());
    // A file that opens must then read to its full reported length.
    EXPECT_EQ(readSamples(o.stream.get(), 0, length, 8192, o.wave.nBlockAlign).size(),
              static_cast<std::size_t>(length) * o.wave.nBlockAlign);
  }
  // At least one file must be refused, or the refusal branch above was never tested.
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace moravel
