// Reading WAV and AVI files through the services: real-world WAV files made by others,
// damaged and hostile ones, AVI files we wrote, and editable copies of streams.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "engine/avi/avi_handles.h"
#include "engine/avi/avi_services.h"
#include "tests/engine/avi_test_media.h"
#include "tests/support/ffmpeg_oracle.h"
#include "tests/support/test_paths.h"

namespace moravel::avi {
namespace {

using namespace testmedia;
using testing::media;

// Opens the first audio stream of a file; the result carries the open code together with the file
// and stream handles.
Opened openAudio(const std::string& path) { return openStream(path, streamtypeAUDIO); }

// Reads a whole stream in one call from its start into a buffer of length times dwSampleSize
// bytes. It fits streams with a fixed sample size, which the audio streams here have.
std::vector<std::uint8_t> allSamples(PAVISTREAM s) {
  AVISTREAMINFO info;
  EXPECT_EQ(AVIStreamInfoA(s, &info, sizeof info), 0);
  const std::int32_t len = AVIStreamLength(s);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(len) * info.dwSampleSize);
  std::int32_t got = 0, samples = 0;
  // A stream with no blocks, such as no_samples.wav, is not read. samples then stays 0, which
  // still equals len, and an empty vector comes back.
  if (len > 0) {
    EXPECT_EQ(AVIStreamRead(s, AVIStreamStart(s), len, bytes.data(), static_cast<std::int32_t>(bytes.size()),
                            &got, &samples), 0);
  }
  EXPECT_EQ(samples, len);
  return bytes;
}

// The sound bytes of a WAV file as ffmpeg extracts them, untouched.
std::vector<std::uint8_t> ffmpegSoundBytes(const std::string& path) {
  // Copying the audio stream into the raw data muxer gives its payload bytes undecoded. That
  // payload is the reference for the bytes our reader returns.
  const auto r = testing::runProcess({"ffmpeg", "-v", "error", "-i", path, "-map", "0:a", "-c", "copy", "-f", "data", "-"});
  return {r.out.begin(), r.out.end()};
}

TEST(WavRead, GoodFilesShowOneAudioStreamOfBlocksWithTheirFormatAndSamples) {
  std::vector<std::string> files;
  // Every .wav in these folders should open. The folder named unsupported also holds files ffmpeg
  // may not list.
  for (const char* folder : {"hound", "wavefile-ruby/valid", "wavefile-ruby/unsupported"}) {
    for (const auto& e : std::filesystem::directory_iterator(media(folder))) {
      if (e.path().extension() == ".wav") files.push_back(e.path().string());
    }
  }
  // Sound cut short (the data chunk claims more than the file holds) plays what is there.
  files.push_back(media("wavefile-ruby/invalid/data_chunk_truncated.wav"));
  int checked = 0;
  for (const std::string& file : files) {
    // These two are expected to fail with AVIERR_BADFORMAT in
    // DamagedAndForeignFilesGiveDistinctCodes, so they are left out here.
    if (file.find("bad_channel_count") != std::string::npos || file.find("bad_sample_rate") != std::string::npos) continue;
    SCOPED_TRACE(file);
    const Opened o = openAudio(file);
    ASSERT_EQ(o.result, 0);
    AVISTREAMINFO info;
    ASSERT_EQ(AVIStreamInfoA(o.stream.get(), &info, sizeof info), 0);
    const auto format = streamFormat(o.stream.get());
    ASSERT_GE(format.size(), 16u);
    const auto& w = *reinterpret_cast<const WAVEFORMATEX*>(format.data());
    EXPECT_EQ(info.fccType, streamtypeAUDIO);
    // One AVI sample is one WAV block: the scale and sample size are the block size, and the rate
    // is the bytes per second. For 16-bit stereo at 44100 Hz that is a scale of 4 and a rate of
    // 176400, so 44100 samples per second.
    EXPECT_EQ(info.dwScale, w.nBlockAlign);
    EXPECT_EQ(info.dwSampleSize, w.nBlockAlign);
    EXPECT_EQ(info.dwRate, w.nAvgBytesPerSec);
    EXPECT_EQ(info.dwLength, static_cast<std::uint32_t>(AVIStreamLength(o.stream.get())));
    const auto facts = testing::probeStreams(file);
    // Files that ffmpeg does not list still had their header checks above, but are not counted.
    if (facts.empty()) continue;  // formats ffmpeg does not know
    EXPECT_EQ(facts[0].at("channels"), std::to_string(w.nChannels));
    EXPECT_EQ(facts[0].at("sample_rate"), std::to_string(w.nSamplesPerSec));
    EXPECT_EQ(allSamples(o.stream.get()), ffmpegSoundBytes(file));
    ++checked;
  }
  // Requiring at least 25 compared files keeps the test from passing with few or no media files
  // found.
  EXPECT_GE(checked, 25);
}

TEST(WavRead, KnownQuirksGiveTheExpectedFormatAndLength) {
  struct Case {
    const char* file;
    std::uint16_t tag, channels;
    std::uint32_t rate;
    std::int32_t blocks;
  };
  // Expected block counts include the cases where the reader must not believe the header. One file
  // has a pad byte after its data (2241 blocks), and one has a data chunk claiming more than the
  // file holds (2240 blocks, what is present).
  for (const Case c : {
           Case{"wavefile-ruby/valid/mono_pcm_8_44100_with_padding_byte.wav", 1, 1, 44100, 2241},
           Case{"wavefile-ruby/valid/extensible_tri_pcm_16_44100.wav", 0xFFFE, 3, 44100, 2240},
           Case{"wavefile-ruby/valid/no_samples.wav", 1, 1, 44100, 0},
           Case{"hound/waveformatex-8bit-11025Hz-mono.wav", 1, 1, 11025, 4},  // wrong RIFF size
           Case{"hound/waveformatextensible-ieeefloat-44100Hz-mono.wav", 0xFFFE, 1, 44100, 4},  // LIST after data
           Case{"wavefile-ruby/invalid/data_chunk_truncated.wav", 1, 1, 44100, 2240},
           // A writer that forgot the pad byte after an odd-sized fmt chunk.
           Case{"wavefile-ruby/invalid/format_chunk_with_extra_byte_and_missing_padding_byte.wav", 1, 1, 44100, 2240},
       }) {
    SCOPED_TRACE(c.file);
    const Opened o = openAudio(media(c.file));
    ASSERT_EQ(o.result, 0);
    const auto format = streamFormat(o.stream.get());
    const auto& w = *reinterpret_cast<const WAVEFORMATEX*>(format.data());
    EXPECT_EQ(w.wFormatTag, c.tag);
    EXPECT_EQ(w.nChannels, c.channels);
    EXPECT_EQ(w.nSamplesPerSec, c.rate);
    EXPECT_EQ(AVIStreamLength(o.stream.get()), c.blocks);
  }
}

// Each failure must give its own code and also reset the caller's file pointer to null.
TEST(WavRead, DamagedAndForeignFilesGiveDistinctCodes) {
  const std::string dir = testing::scratchDir("wav_codes");
  const struct {
    std::string path;
    HRESULT code;
  } cases[] = {
      {dir + "/missing.wav", AVIERR_FILEOPEN},
      {dir, AVIERR_FILEREAD},  // a folder opens but cannot be read
      {media("wavefile-ruby/invalid/bad_riff_header.wav"), REGDB_E_CLASSNOTREG},
      {media("wavefile-ruby/invalid/bad_wavefile_format.wav"), REGDB_E_CLASSNOTREG},
      {media("libjpeg-turbo/testorig.jpg"), REGDB_E_CLASSNOTREG},
      {media("wavefile-ruby/invalid/empty.wav"), AVIERR_BADFORMAT},
      {media("wavefile-ruby/invalid/incomplete_riff_header.wav"), AVIERR_BADFORMAT},
      {media("wavefile-ruby/invalid/riff_chunk_has_no_child_chunks.wav"), AVIERR_BADFORMAT},
      {media("wavefile-ruby/invalid/empty_format_chunk.wav"), AVIERR_BADFORMAT},
      {media("wavefile-ruby/invalid/insufficient_format_chunk.wav"), AVIERR_BADFORMAT},
      {media("wavefile-ruby/invalid/no_data_chunk.wav"), AVIERR_BADFORMAT},
      {media("wavefile-ruby/invalid/data_chunk_has_incomplete_chunk_size.wav"), AVIERR_BADFORMAT},
      {media("wavefile-ruby/invalid/format_chunk_after_data_chunk.wav"), AVIERR_BADFORMAT},
      {media("wavefile-ruby/invalid/extensible_format_chunk_extension_missing.wav"), AVIERR_BADFORMAT},
      {media("wavefile-ruby/unsupported/bad_channel_count.wav"), AVIERR_BADFORMAT},
      {media("wavefile-ruby/unsupported/bad_sample_rate.wav"), AVIERR_BADFORMAT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // The pointer starts non-null so that the check below proves a failed open cleared it.
    PAVIFILE f = reinterpret_cast<PAVIFILE>(1);
    EXPECT_EQ(AVIFileOpenA(&f, c.path, OF_READ), c.code);
    EXPECT_EQ(f, nullptr);
  }
}

TEST(WavRead, HostileSizesAreRefusedOrCutWithoutLargeAllocations) {
  // Fuzzer finds of another WAV reader: absurd fmt sizes, zero channels, a chunk claiming
  // gigabytes.
  for (const auto& e : std::filesystem::directory_iterator(media("hound/fuzz"))) {
    // Every file in hound/fuzz must be refused as a bad format, neither accepted nor crashing.
    SCOPED_TRACE(e.path().string());
    PAVIFILE f = nullptr;
    EXPECT_EQ(AVIFileOpenA(&f, e.path().string(), OF_READ), AVIERR_BADFORMAT);
  }
  const std::string dir = testing::scratchDir("wav_hostile");
  const auto writeFile = [&](const std::string& name, std::vector<std::uint8_t> bytes) {
    std::ofstream(dir + "/" + name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                            static_cast<std::streamsize>(bytes.size()));
    return dir + "/" + name;
  };
  // A complete 16-byte PCM fmt chunk, shared by the built files below.
  const std::vector<std::uint8_t> fmt16 = {'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 2, 0, 0x44, 0xAC, 0, 0,
                                           0x10, 0xB1, 2, 0, 4, 0, 16, 0};
  // The RIFF size is the largest possible, so the reader cannot rely on it to find the end of the
  // file.
  std::vector<std::uint8_t> head = {'R', 'I', 'F', 'F', 0xFF, 0xFF, 0xFF, 0xFF, 'W', 'A', 'V', 'E'};
  // A fmt chunk claiming 2 GB.
  std::vector<std::uint8_t> bigFmt = head;
  // The fmt chunk claims about 2 GB, far more than the file holds. It must be refused as a bad
  // format instead of being allocated or read.
  bigFmt.insert(bigFmt.end(), {'f', 'm', 't', ' ', 0xF0, 0xFF, 0xFF, 0x7F, 1, 0, 2, 0});
  PAVIFILE f = nullptr;
  EXPECT_EQ(AVIFileOpenA(&f, writeFile("bigfmt.wav", bigFmt), OF_READ), AVIERR_BADFORMAT);
  // Data sizes of 0xFFFFFFFF, 0 and 3 GB all mean "what the file holds": 3 blocks.
  for (const std::uint32_t size : {0xFFFFFFFFu, 0u, 0xC0000000u}) {
    std::vector<std::uint8_t> bytes = head;
    bytes.insert(bytes.end(), fmt16.begin(), fmt16.end());
    bytes.insert(bytes.end(), {'d', 'a', 't', 'a', static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size >> 8),
                               static_cast<std::uint8_t>(size >> 16), static_cast<std::uint8_t>(size >> 24)});
    bytes.insert(bytes.end(), 14, 0x55);
    // The same file name is rewritten on each pass of the loop.
    const Opened o = openAudio(writeFile("data.wav", bytes));
    ASSERT_EQ(o.result, 0) << size;
    EXPECT_EQ(AVIStreamLength(o.stream.get()), 3) << size;
  }
}

TEST(WavRead, SamplesOfABigFileAreReadFromTheFileOnDemand) {
  // A sparse 3 GB file: opening and reading its last block must not read the rest, and
  // offsets past 2 GB must hold.
  const std::string path = testing::scratchDir("wav_big") + "/big.wav";
  const std::vector<std::uint8_t> head = {'R', 'I', 'F', 'F', 0xFF, 0xFF, 0xFF, 0xFF, 'W', 'A', 'V', 'E',
                                          'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 2, 0, 0x44, 0xAC, 0, 0,
                                          0x10, 0xB1, 2, 0, 4, 0, 16, 0, 'd', 'a', 't', 'a', 0xFF, 0xFF, 0xFF, 0xFF};
  // 3 GB of sound is past 2^31 bytes, so byte offsets overflow a signed 32-bit value. The block
  // count, 3 GB / 4 = 805306368, still fits in int32.
  const std::uint64_t dataBytes = std::uint64_t{3} << 30;
  {
    // Only the header and the last 4 bytes are written, with pwrite at the end offset. The file is
    // as long as the header plus 3 GB, and the gap reads back as zeros.
    const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, head.data(), head.size()), static_cast<ssize_t>(head.size()));
    const std::uint8_t last[4] = {1, 2, 3, 4};
    ASSERT_EQ(::pwrite(fd, last, 4, static_cast<off_t>(head.size() + dataBytes - 4)), 4);
    ::close(fd);
  }
  const Opened o = openAudio(path);
  ASSERT_EQ(o.result, 0);
  const auto blocks = static_cast<std::int32_t>(dataBytes / 4);
  ASSERT_EQ(AVIStreamLength(o.stream.get()), blocks);
  std::uint8_t got[8] = {};
  std::int32_t bytes = 0, samples = 0;
  // Reads the last two blocks: the one before last is all zeros, and the last holds the 1, 2, 3, 4
  // written above.
  ASSERT_EQ(AVIStreamRead(o.stream.get(), blocks - 2, 2, got, sizeof got, &bytes, &samples), 0);
  EXPECT_EQ(samples, 2);
  EXPECT_EQ(std::vector<std::uint8_t>(got, got + 8), (std::vector<std::uint8_t>{0, 0, 0, 0, 1, 2, 3, 4}));
  // Removed so that the large file does not stay in the scratch folder.
  std::filesystem::remove(path);
}

TEST(EditableStream, OutlivesItsSourceStreamAndFile) {
  const std::string path = media("wavefile-ruby/valid/stereo_pcm_16_44100.wav");
  PAVIFILE f = nullptr;
  ASSERT_EQ(AVIFileOpenA(&f, path, OF_READ), 0);
  PAVISTREAM source = nullptr;
  ASSERT_EQ(AVIFileGetStream(f, &source, streamtypeAUDIO, 0), 0);
  const auto expected = allSamples(source);
  AVISTREAMINFO sourceInfo;
  AVIStreamInfoA(source, &sourceInfo, sizeof sourceInfo);
  PAVISTREAM editable = nullptr;
  ASSERT_EQ(CreateEditableStream(&editable, source), 0);
  AVIStreamRelease(source);
  // Releases the file until its count reaches zero, so that the editable copy is the only holder
  // left when it is queried below.
  while (AVIFileRelease(f) > 0) {
  }
  AVISTREAMINFO info;
  ASSERT_EQ(AVIStreamInfoA(editable, &info, sizeof info), 0);
  EXPECT_EQ(info.dwRate, sourceInfo.dwRate);
  // The source file holds 2240 blocks.
  EXPECT_EQ(info.dwLength, 2240u);
  EXPECT_EQ(streamFormat(editable).size(), 16u);
  EXPECT_EQ(allSamples(editable), expected);
  // A count of 0 means the editable stream held the last reference.
  EXPECT_EQ(AVIStreamRelease(editable), 0u);
}

TEST(AviRead, FilesWeWroteReadBackWithTheirHeadersFormatsAndSamples) {
  const std::string path = testing::scratchDir("avi_read") + "/both.avi";
  std::vector<DibFrame> frames;
  for (int i = 0; i < 5; ++i) frames.push_back(patternFrame(9, 5, 8, i));
  const WAVEFORMATEX w = pcmFormat(2, 22050, 16);
  // Two seconds of sound plus 40 bytes. In 16-bit stereo PCM a block is 4 bytes, so that is 44110
  // blocks, which is the sample count passed to the write below.
  const auto sound = soundBytes(w.nAvgBytesPerSec * 2 + 40);
  {
    PAVIFILE f = nullptr;
    ASSERT_EQ(AVIFileOpenA(&f, path, OF_CREATE | OF_WRITE), 0);
    FileHandle file(f);
    // A scale of 250 over a rate of 1000 makes 4 frames per second; both values are checked after
    // reopening.
    StreamHandle video(addVideo(f, frames, 250));
    // What was written reads back while the file is still being written.
    std::vector<std::uint8_t> frame(frames[3].imageSize());
    std::int32_t bytes = 0, samples = 0;
    ASSERT_EQ(AVIStreamRead(video.get(), 3, 1, frame.data(), static_cast<std::int32_t>(frame.size()), &bytes, &samples), 0);
    EXPECT_EQ(frame, std::vector<std::uint8_t>(frames[3].bits(), frames[3].bits() + frames[3].imageSize()));
    PAVISTREAM a = nullptr;
    ASSERT_EQ(AVIFileCreateStreamA(f, &a, audioInfo(w)), 0);
    StreamHandle audio(a);
    ASSERT_EQ(AVIStreamSetFormat(a, 0, &w, sizeof w), 0);
    ASSERT_EQ(AVIStreamWrite(a, 0, static_cast<std::int32_t>(sound.size() / 4), sound.data(),
                             static_cast<std::int32_t>(sound.size()), 0, nullptr, nullptr), 0);
    // The sound also reads back before the handles close and the file is finished.
    EXPECT_EQ(allSamples(a), sound);
  }
  const Opened o = openStream(path, streamtypeVIDEO);
  ASSERT_EQ(o.result, 0);
  PAVIFILE f = o.file.get();
  PAVISTREAM v = o.stream.get();
  AVISTREAMINFO info;
  ASSERT_EQ(AVIStreamInfoA(v, &info, sizeof info), 0);
  EXPECT_EQ(info.dwScale, 250u);
  EXPECT_EQ(info.dwRate, 1000u);
  EXPECT_EQ(AVIStreamLength(v), 5);
  EXPECT_EQ(streamFormat(v), formatOf(frames[0]));
  for (std::int32_t i = 0; i < 5; ++i) {
    const DibFrame& frame = frames[static_cast<std::size_t>(i)];
    EXPECT_EQ(readSample(v, i), std::vector<std::uint8_t>(frame.bits(), frame.bits() + frame.imageSize()));
  }
  PAVISTREAM a = nullptr;
  ASSERT_EQ(AVIFileGetStream(f, &a, streamtypeAUDIO, 0), 0);
  StreamHandle audio(a);
  EXPECT_EQ(streamFormat(a).size(), sizeof w);
  EXPECT_EQ(allSamples(a), sound);
  // Reading from the middle of a chunk into a buffer that holds only part of the request.
  std::vector<std::uint8_t> part(40);
  std::int32_t bytes = 0, samples = 0;
  // Starts at block 22049 and asks for 100 blocks, but the 40-byte buffer holds only 10 blocks of
  // 4 bytes. The read must return 10 samples, taken from byte 22049 * 4 of the sound.
  ASSERT_EQ(AVIStreamRead(a, 22049, 100, part.data(), 40, &bytes, &samples), 0);
  EXPECT_EQ(samples, 10);
  EXPECT_EQ(part, std::vector<std::uint8_t>(sound.begin() + 22049 * 4, sound.begin() + 22059 * 4));
  PAVISTREAM none = nullptr;
  // The file has only one video stream, so asking for index 1 must fail and leave the pointer
  // null.
  EXPECT_NE(AVIFileGetStream(f, &none, streamtypeVIDEO, 1), 0);
  EXPECT_EQ(none, nullptr);
}

TEST(AviRead, DamagedAviFilesAreBadFormat) {
  const std::string dir = testing::scratchDir("avi_damaged");
  std::vector<std::uint8_t> good;
  {
    const std::string path = dir + "/good.avi";
    PAVIFILE f = nullptr;
    ASSERT_EQ(AVIFileOpenA(&f, path, OF_CREATE | OF_WRITE), 0);
    AVIStreamRelease(addVideo(f, {patternFrame(4, 4, 24, 0)}, 100));
    // Releasing the file finishes it on disk before its bytes are read into good.
    AVIFileRelease(f);
    std::ifstream in(path, std::ios::binary);
    good.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Every damaged variant is written to the same path. Only the open code is returned, after the
  // file is released again.
  const auto tryBytes = [&](std::vector<std::uint8_t> bytes) {
    const std::string path = dir + "/damaged.avi";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    PAVIFILE f = nullptr;
    const HRESULT r = AVIFileOpenA(&f, path, OF_READ);
    AVIFileRelease(f);
    return r;
  };
  EXPECT_EQ(tryBytes(good), 0);
  // 30 bytes end before the stream headers are complete.
  EXPECT_EQ(tryBytes({good.begin(), good.begin() + 30}), AVIERR_BADFORMAT);  // cut inside the headers
  std::vector<std::uint8_t> noHeaders = good;
  // Byte 20 is the first letter of the first list's type, just past the 12-byte RIFF header and
  // the 8-byte LIST header.
  noHeaders[20] = 'X';  // the hdrl list is no longer one
  EXPECT_EQ(tryBytes(noHeaders), AVIERR_BADFORMAT);
  {
    // A stream that starts later: its samples are numbered from its start.
    std::vector<std::uint8_t> later = good;
    // Uses end minus one so that the terminating NUL of the literal is not part of the search.
    const auto strh = std::search(later.begin(), later.end(), std::begin("strh"), std::end("strh") - 1) - later.begin();
    // The 8 skips the chunk id and size. dwStart lies 28 bytes into the stream header, after
    // fccType, fccHandler, dwFlags, wPriority, wLanguage, dwInitialFrames, dwScale and dwRate.
    // Only its low byte is set, to 5.
    later[static_cast<std::size_t>(strh) + 8 + 28] = 5;  // dwStart
    const std::string path = dir + "/later.avi";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(later.data()),
                                                static_cast<std::streamsize>(later.size()));
    const Opened o = openStream(path, streamtypeVIDEO);
    ASSERT_EQ(o.result, 0);
    EXPECT_EQ(AVIStreamStart(o.stream.get()), 5);
    // A 4x4 frame at 24 bits has 12-byte rows, already 4-byte aligned, so it is 48 bytes.
    EXPECT_EQ(readSample(o.stream.get(), 5).size(), 48u);
    // Sample 0 lies before the stream's start, so reading it gives nothing.
    EXPECT_TRUE(readSample(o.stream.get(), 0).empty());
  }
  std::vector<std::uint8_t> hugeStrh = good;
  // Finds the first strf chunk after the 12-byte RIFF header. Its size field takes bytes i+4 to
  // i+7, so writing 0x7F into i+7, the high byte, makes it claim about 2 GB.
  for (std::size_t i = 12; i + 8 < hugeStrh.size(); ++i) {
    if (std::equal(hugeStrh.begin() + static_cast<std::ptrdiff_t>(i), hugeStrh.begin() + static_cast<std::ptrdiff_t>(i) + 4, "strf")) {
      hugeStrh[i + 7] = 0x7F;  // a format of 2 GB
      break;
    }
  }
  EXPECT_EQ(tryBytes(hugeStrh), AVIERR_BADFORMAT);
}

}  // namespace
}  // namespace moravel::avi
