// Compressing streams and the save step: a fake compressor registered in the table stands
// for the real ones, whose own tests live with the codecs.
#include <fstream>

#include <gtest/gtest.h>

#include "engine/avi/avi_handles.h"
#include "engine/avi/avi_services.h"
#include "engine/codecs/compressor.h"
#include "tests/engine/avi_test_media.h"
#include "tests/support/ffmpeg_oracle.h"
#include "tests/support/test_paths.h"

namespace moravel::avi {
namespace {

using namespace testmedia;
// The mixed case matters twice: the lowercase variant built in the refusal test must not match it,
// and ffprobe must report the tag back as "FaKe".
constexpr FOURCC kFake = makeFourCC('F', 'a', 'K', 'e');

// "Compresses" a frame into its first byte, the frame's number and its length; every third
// frame is a key frame. Takes only 24-bit frames.
class FakeEncoder final : public codecs::VideoEncoder {
 public:
  explicit FakeEncoder(const codecs::EncoderParams& p) : params_(p) {}
  // Copies the input header and widens it to 44 bytes, with four extra bytes after the 40-byte
  // header. With fakeOptions, 7500 / 100 puts 75 in byte 40 and the key interval 3 in byte 41.
  // Byte 42 gets rate over scale, which expectFakeVideo checks as 5 for 200 ms frames. Byte 43
  // stays zero.
  std::vector<std::uint8_t> outputFormat() const override {
    BITMAPINFOHEADER h = params_.input;
    h.biCompression = kFake;
    h.biSize = 44;
    std::vector<std::uint8_t> f(44);
    std::memcpy(f.data(), &h, sizeof h);
    f[40] = static_cast<std::uint8_t>(params_.quality / 100);
    f[41] = static_cast<std::uint8_t>(params_.keyFrameEvery);
    f[42] = static_cast<std::uint8_t>(params_.rate / params_.scale);
    return f;
  }
  HRESULT encode(const std::uint8_t* frame, std::size_t size, bool forceKey, std::vector<std::uint8_t>& out,
                 bool& key) override {
    // n_ counts calls to this encoder, so without forcing, frames 0, 3 and 6 of seven are key
    // frames.
    key = forceKey || n_ % 3 == 0;
    // For a 12x6 24-bit frame the stride is 36, so the size is 216 and the output is {first byte,
    // n, 216, 0}. Only the low 16 bits of the size are kept.
    out = {frame[0], static_cast<std::uint8_t>(n_++), static_cast<std::uint8_t>(size & 0xFF), static_cast<std::uint8_t>(size >> 8)};
    return 0;
  }
  // Rebuilds what encode gives for the nth frame written to a fresh encoder, so stored samples can
  // be compared byte for byte.
  static std::vector<std::uint8_t> expected(const DibFrame& f, int n) {
    return {f.bits()[0], static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(f.imageSize() & 0xFF),
            static_cast<std::uint8_t>(f.imageSize() >> 8)};
  }

 private:
  codecs::EncoderParams params_;
  // Each open makes a new encoder, so numbering restarts at 0 per compressed stream.
  int n_ = 0;
};

class FakeCompressor final : public codecs::Compressor {
 public:
  FOURCC code() const override { return kFake; }
  std::string shortName() const override { return "Fake"; }
  std::string description() const override { return "Fake test compressor"; }
  // Because only 24-bit input is taken, the 8-bit case in the refusal test fails when its format
  // is set.
  bool accepts(const BITMAPINFOHEADER& in) const override { return in.biBitCount == 24; }
  std::unique_ptr<codecs::VideoEncoder> open(const codecs::EncoderParams& p, HRESULT& error) override {
    // Widths above 1000 make opening fail with the encoder's own code, which the 1001-wide case
    // expects to see passed through unchanged.
    if (p.input.biWidth > 1000) {
      error = AVIERR_MEMORY;
      return nullptr;
    }
    return std::make_unique<FakeEncoder>(p);
  }
};

class AviSave : public ::testing::Test {
 protected:
  // The table's size is recorded before the fake is added. TearDown can then truncate back to it,
  // removing the fake and anything registered after it, before AVIFileExit.
  void SetUp() override {
    AVIFileInit();
    tableSize_ = codecs::CompressorTable::instance().size();
    codecs::CompressorTable::instance().add(std::make_unique<FakeCompressor>());
  }
  void TearDown() override {
    codecs::CompressorTable::instance().truncate(tableSize_);
    AVIFileExit();
  }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  // Quality 7500 and key interval 3 are the values expectFakeVideo reads back from bytes 40 and 41
  // of the stored format.
  static AVICOMPRESSOPTIONS fakeOptions() {
    AVICOMPRESSOPTIONS o;
    o.fccType = streamtypeVIDEO;
    o.fccHandler = kFake;
    o.dwQuality = 7500;
    o.dwKeyFrameEvery = 3;
    o.dwFlags = AVICOMPRESSF_KEYFRAMES | AVICOMPRESSF_VALID;
    return o;
  }

  std::string dir_ = testing::scratchDir("avi_save");
  std::size_t tableSize_ = 0;
};

// Checks the file's video stream holds the fake compressor's output for frames.
void expectFakeVideo(const std::string& file, const std::vector<DibFrame>& frames) {
  const Opened o = openStream(file, streamtypeVIDEO);
  ASSERT_EQ(o.result, 0);
  PAVISTREAM v = o.stream.get();
  ASSERT_EQ(AVIStreamLength(v), static_cast<std::int32_t>(frames.size()));
  const auto format = streamFormat(v);
  // A 44-byte format means the encoder's output format reached the file, not the 40-byte input
  // header.
  ASSERT_EQ(format.size(), 44u);
  EXPECT_EQ(reinterpret_cast<const BITMAPINFOHEADER*>(format.data())->biCompression, kFake);
  EXPECT_EQ(format[40], 75);  // quality 7500
  EXPECT_EQ(format[41], 3);   // key frame every 3
  EXPECT_EQ(format[42], 5);   // 5 frames per second
  for (std::size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(readSample(v, static_cast<std::int32_t>(i)), FakeEncoder::expected(frames[i], static_cast<int>(i)));
    EXPECT_EQ(v->IsKeyFrame(static_cast<std::int32_t>(i)), i % 3 == 0) << i;
  }
  // Only chunks of stream 00 are counted. Each must be "00dc" and carry AVIIF_KEYFRAME exactly
  // when its position is a multiple of three, so the index order must follow frame order.
  int chunks = 0;
  for (const IndexEntry& e : legacyIndex(file)) {
    if (e.id.substr(0, 2) != "00") continue;
    EXPECT_EQ(e.id, "00dc");
    EXPECT_EQ(e.flags == AVIIF_KEYFRAME, chunks % 3 == 0);
    ++chunks;
  }
  EXPECT_EQ(chunks, static_cast<int>(frames.size()));
  const auto facts = testing::probeStreams(file);
  ASSERT_FALSE(facts.empty());
  EXPECT_EQ(facts[0].at("codec_tag_string"), "FaKe");
}

TEST_F(AviSave, CompressedStreamEncodesEachFrameIntoItsTarget) {
  std::vector<DibFrame> frames;
  for (int i = 0; i < 7; ++i) frames.push_back(patternFrame(12, 6, 24, i));
  {
    PAVIFILE f = nullptr;
    ASSERT_EQ(AVIFileOpenA(&f, path("compressed.avi"), OF_CREATE | OF_WRITE), 0);
    FileHandle file(f);
    PAVISTREAM v = nullptr;
    ASSERT_EQ(AVIFileCreateStreamA(f, &v, videoInfo(12, 6, 200)), 0);
    StreamHandle video(v);
    const AVICOMPRESSOPTIONS options = fakeOptions();
    PAVISTREAM c = nullptr;
    ASSERT_EQ(AVIMakeCompressedStream(&c, v, &options), 0);
    StreamHandle compressing(c);
    const auto format = formatOf(frames[0]);
    // The uncompressed format goes to the compressing stream, not to v. Setting it is the step
    // that can fail with a compressor's code, as the refusal test shows.
    ASSERT_EQ(AVIStreamSetFormat(c, 0, format.data(), static_cast<std::int32_t>(format.size())), 0);
    for (std::size_t i = 0; i < frames.size(); ++i) {
      // The caller's key-frame flag does not force key frames: the interval decides.
      ASSERT_EQ(AVIStreamWrite(c, static_cast<std::int32_t>(i), 1, frames[i].bits(),
                               static_cast<std::int32_t>(frames[i].imageSize()), AVIIF_KEYFRAME, nullptr, nullptr),
                0);
    }
    AVISTREAMINFO info;
    ASSERT_EQ(AVIStreamInfoA(c, &info, sizeof info), 0);
    EXPECT_EQ(info.fccHandler, kFake);
    EXPECT_EQ(AVIStreamLength(c), 7);
  }
  expectFakeVideo(path("compressed.avi"), frames);
}

TEST_F(AviSave, MissingOrRefusingCompressorsGiveTheirCodes) {
  PAVIFILE f = nullptr;
  ASSERT_EQ(AVIFileOpenA(&f, path("refused.avi"), OF_CREATE | OF_WRITE), 0);
  FileHandle file(f);
  PAVISTREAM v = nullptr;
  ASSERT_EQ(AVIFileCreateStreamA(f, &v, videoInfo(8, 8, 100)), 0);
  StreamHandle video(v);
  AVICOMPRESSOPTIONS options = fakeOptions();
  options.fccHandler = makeFourCC('f', 'a', 'k', 'e');  // letter case counts
  // A non-null value in c shows that a failed call clears the output pointer rather than leaving
  // it untouched.
  PAVISTREAM c = reinterpret_cast<PAVISTREAM>(1);
  EXPECT_EQ(AVIMakeCompressedStream(&c, v, &options), AVIERR_NOCOMPRESSOR);
  EXPECT_EQ(c, nullptr);

  options = fakeOptions();
  const struct {
    DibFrame frame;
    HRESULT code;
  } cases[] = {{patternFrame(8, 8, 8, 0), AVIERR_CANTCOMPRESS},  // depth it does not take
               {patternFrame(1001, 2, 24, 0), AVIERR_MEMORY}};     // its encoder's own failure
  // Creating the stream succeeds for both cases because the compressor exists. The failure comes
  // only from setting the format, after which writes have no format and give AVIERR_BADFORMAT.
  for (const auto& k : cases) {
    ASSERT_EQ(AVIMakeCompressedStream(&c, v, &options), 0);
    StreamHandle compressing(c);
    const auto format = formatOf(k.frame);
    EXPECT_EQ(AVIStreamSetFormat(c, 0, format.data(), static_cast<std::int32_t>(format.size())), k.code);
    EXPECT_EQ(AVIStreamWrite(c, 0, 1, k.frame.bits(), static_cast<std::int32_t>(k.frame.imageSize()), 0, nullptr,
                             nullptr),
              AVIERR_BADFORMAT);
  }
}

// The scratch-file path: frames in a file still open for writing, sound from a WAV file
// through an editable stream, saved into the target.
struct SaveInputs {
  std::vector<DibFrame> frames;
  // The scratch file stays open for writing while the save reads its video stream.
  FileHandle scratch;
  StreamHandle video;
  StreamHandle sound;
  std::vector<std::uint8_t> soundBytes;
  WAVEFORMATEX wave;
};

void makeInputs(const std::string& dir, SaveInputs& in, int frameCount, std::uint32_t frameMs) {
  for (int i = 0; i < frameCount; ++i) in.frames.push_back(patternFrame(10, 6, 24, i));
  PAVIFILE f = nullptr;
  ASSERT_EQ(AVIFileOpenA(&f, dir + "/scratch.avi", OF_CREATE | OF_WRITE), 0);
  in.scratch.reset(f);
  in.video.reset(addVideo(f, in.frames, frameMs));

  in.wave = pcmFormat(2, 22050, 16);
  // 22050 Hz stereo 16-bit is 88200 bytes a second in 4-byte blocks, so this is three seconds plus
  // 33 blocks.
  in.soundBytes = soundBytes(std::size_t{88200} * 3 + 4 * 33);  // longer than the video
  const std::string wav = dir + "/sound.wav";
  {
    // The block closes the stream, so the WAV is flushed before AVIFileOpenA reads it.
    std::ofstream out(wav, std::ios::binary);
    const auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    out.write("RIFF", 4);
    // 36 counts "WAVE", the 8-byte fmt chunk header with its 16 bytes, and the 8-byte data chunk
    // header. Only the first 16 bytes of WAVEFORMATEX are written, leaving out cbSize.
    u32(static_cast<std::uint32_t>(36 + in.soundBytes.size()));
    out.write("WAVEfmt ", 8);
    u32(16);
    out.write(reinterpret_cast<const char*>(&in.wave), 16);
    out.write("data", 4);
    u32(static_cast<std::uint32_t>(in.soundBytes.size()));
    out.write(reinterpret_cast<const char*>(in.soundBytes.data()), static_cast<std::streamsize>(in.soundBytes.size()));
  }
  PAVIFILE w = nullptr;
  ASSERT_EQ(AVIFileOpenA(&w, wav, OF_READ), 0);
  PAVISTREAM source = nullptr;
  ASSERT_EQ(AVIFileGetStream(w, &source, streamtypeAUDIO, 0), 0);
  PAVISTREAM editable = nullptr;
  // The editable stream is what the save reads. The references to source and to the WAV file are
  // dropped right after it is made.
  ASSERT_EQ(CreateEditableStream(&editable, source), 0);
  in.sound.reset(editable);
  AVIStreamRelease(source);
  AVIFileRelease(w);
}

TEST_F(AviSave, CopiesVideoAndInterleavesTheSoundReportingProgress) {
  SaveInputs in;
  makeInputs(dir_, in, 10, 200);
  const std::string target = path("saved.avi");
  PAVISTREAM streams[2] = {in.video.get(), in.sound.get()};
  AVICOMPRESSOPTIONS* options[2] = {nullptr, nullptr};
  std::vector<std::int32_t> reported;
  ASSERT_EQ(AVISaveV(target, nullptr, [&](std::int32_t p) { reported.push_back(p); return 0; }, 2, streams, options), 0);
  // Progress must start at 0, end at 100 and never go down.
  EXPECT_EQ(reported.front(), 0);
  EXPECT_EQ(reported.back(), 100);
  EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));

  const auto decoded = testing::decodeVideoFrames(target, "rgb24", 10, 6);
  ASSERT_EQ(decoded.size(), in.frames.size());
  for (std::size_t i = 0; i < decoded.size(); ++i) EXPECT_EQ(decoded[i], rgb24Of(in.frames[i])) << i;
  EXPECT_EQ(testing::decodeAudio(target, "s16le"), in.soundBytes);

  // One sound chunk before each frame, holding that frame's 0.2 s in whole blocks; the rest
  // of the sound after the last frame.
  const auto index = legacyIndex(target);
  std::size_t at = 0;
  for (int frame = 0; frame < 10; ++frame) {
    ASSERT_LT(at + 1, index.size());
    EXPECT_EQ(index[at].id, "01wb") << frame;
    // 0.2 s at 88200 bytes a second is 17640 bytes, which is 4410 blocks of 4.
    EXPECT_EQ(index[at].size, 4410u * 4) << frame;
    EXPECT_EQ(index[at + 1].id, "00db") << frame;
    at += 2;
  }
  // The sound past the 2 s of video (ten 200 ms frames) comes after the last frame, in chunks of
  // stream 01 only.
  for (; at < index.size(); ++at) EXPECT_EQ(index[at].id, "01wb");
  std::ifstream file(target, std::ios::binary);
  std::uint8_t head[64];
  file.read(reinterpret_cast<char*>(head), sizeof head);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(head) + 24, 4), "avih");
  // After the 12-byte RIFF header comes "LIST", its size and "hdrl", so "avih" is at 24 and its
  // data at 32. dwFlags is the fourth DWORD, at 44 to 47, so bit 0x01 of byte 45 is flag 0x100.
  EXPECT_TRUE(head[32 + 13] & 0x01) << "ISINTERLEAVED (0x100) in the main header's flags";
}

TEST_F(AviSave, CompressesTheVideoWithTheGivenOptions) {
  SaveInputs in;
  makeInputs(dir_, in, 7, 200);
  const std::string target = path("compressed-save.avi");
  PAVISTREAM streams[2] = {in.video.get(), in.sound.get()};
  AVICOMPRESSOPTIONS fake = fakeOptions();
  // Only the video is compressed; a null entry copies the sound as it is.
  AVICOMPRESSOPTIONS* options[2] = {&fake, nullptr};
  ASSERT_EQ(AVISaveV(target, nullptr, nullptr, 2, streams, options), 0);
  expectFakeVideo(target, in.frames);
  EXPECT_EQ(testing::decodeAudio(target, "s16le"), in.soundBytes);
}

TEST_F(AviSave, StopsWhenTheCallbackAsksTo) {
  SaveInputs in;
  makeInputs(dir_, in, 40, 100);
  PAVISTREAM streams[2] = {in.video.get(), in.sound.get()};
  AVICOMPRESSOPTIONS* options[2] = {nullptr, nullptr};
  std::int32_t last = -1;
  const auto callback = [&](std::int32_t p) {
    last = p;
    return p >= 50 ? AVIERR_USERABORT : 0;
  };
  EXPECT_EQ(AVISaveV(path("stopped.avi"), nullptr, callback, 2, streams, options), AVIERR_USERABORT);
  // A last value of exactly 50 shows that a report of 50 was made and that none followed the
  // callback's refusal.
  EXPECT_EQ(last, 50);
}

}  // namespace
}  // namespace moravel::avi
