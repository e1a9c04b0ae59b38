// Soundtracks assembled from WAV clips, judged by ffmpeg: the decoded audio of the written
// file must be the clips' samples, cut where the next clip starts, with near-silence in the
// gaps where the format has it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/avi/avi_handles.h"
#include "engine/composer/avi_composer.h"
#include "engine/composer/silence.h"
#include "tests/support/ffmpeg_oracle.h"
#include "tests/support/frame_fixture.h"
#include "tests/support/test_paths.h"
#include "tests/support/wav_fixture.h"

namespace moravel {
namespace {

namespace fs = std::filesystem;
using testing::PcmFormat;
using Bytes = std::vector<std::uint8_t>;

// FrameTime is set here and the sound is not, so each case below sets up its own soundtrack before
// record.
struct Job {
  explicit Job(const std::string& name) : dir(testing::scratchDir(name)) {
    writer.filename = dir + "/out.avi";
    writer.ScratchFileName = dir + "/Moravelout.avi";
    writer.Width = writer.Height = 16;
    writer.FrameTime = 500;
  }
  // The seed varies the tone, so clips in one case do not hold equal samples.
  std::string wav(const std::string& name, const PcmFormat& format, std::int64_t frames, int seed) {
    const std::string path = dir + "/" + name;
    testing::writeWav(path, format, testing::pcmTone(format, frames, seed));
    return path;
  }
  // Records three frames and writes the output with the soundtrack set up so far.
  void record() {
    writer.BeginVideo();
    for (int i = 0; i < 3; ++i) writer.AddBitmapFrame(testing::patternFrame(16, 16, 24, i), true);
    writer.EndVideo();
    writer.WriteOutput();
  }
  std::string dir;
  TAviComposer writer{1920, 1080};
};

// 8-bit WAV samples are unsigned and 16-bit ones are signed little-endian, so decoding to these
// raw formats gives back the stored bytes.
const char* rawFormat(const PcmFormat& f) { return f.bits == 8 ? "u8" : "s16le"; }

// Builds the expected gap by repeating the table block cyclically. The block is dereferenced
// unchecked, so this is only called for formats that have one (cd and low8 below). For example,
// 88200 stereo 16-bit frames are 352800 bytes, which is 5512.5 repeats of the 64-byte block; i %
// size handles the half block at the end.
Bytes silence(const PcmFormat& f, std::int64_t frames) {
  avi::WAVEFORMATEX w;
  w.nChannels = static_cast<std::uint16_t>(f.channels);
  w.nSamplesPerSec = static_cast<std::uint32_t>(f.rate);
  w.wBitsPerSample = static_cast<std::uint16_t>(f.bits);
  const auto block = FindSilenceBlock(w);
  Bytes out(static_cast<std::size_t>(frames * f.blockAlign()));
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = (*block)[i % block->size()];
  return out;
}

// n must not exceed b's size.
Bytes head(const Bytes& b, std::size_t n) { return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n)); }

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Compares in sample frames, so that a failure says where the audio goes wrong.
void expectAudio(const std::string& path, const PcmFormat& f, const Bytes& expected) {
  const Bytes decoded = testing::decodeAudio(path, rawFormat(f));
  const auto frame = static_cast<std::size_t>(f.blockAlign());
  // Frame counts are compared first, so a length error reads in frames rather than bytes.
  EXPECT_EQ(decoded.size() / frame, expected.size() / frame) << "sample frames";
  // Only the common length is scanned, so mismatch never reads past the shorter buffer.
  const std::size_t n = std::min(decoded.size(), expected.size());
  const auto diff = std::mismatch(decoded.begin(), decoded.begin() + static_cast<std::ptrdiff_t>(n), expected.begin());
  if (diff.first != decoded.begin() + static_cast<std::ptrdiff_t>(n)) {
    // The byte offset is turned into a frame, e.g. offset 1000 with 4-byte frames is frame 250.
    ADD_FAILURE() << "first difference at sample frame " << (diff.first - decoded.begin()) / static_cast<std::ptrdiff_t>(frame);
  }
}

TEST(SoundtrackMerge, OneClipIsCopiedUnchangedInBothModes) {
  for (const bool onTheFly : {true, false}) {
    // 16-bit stereo and 8-bit mono cover both sample encodings that rawFormat handles.
    for (const PcmFormat f : {PcmFormat{2, 44100, 16}, PcmFormat{1, 11025, 8}}) {
      SCOPED_TRACE(::testing::Message() << (onTheFly ? "on the fly " : "scratch file ") << f.channels << " ch "
                                        << f.rate << " Hz " << f.bits << " bit");
      Job job(std::string("one-clip-") + (onTheFly ? "direct" : "scratch"));
      job.writer.OnTheFlyMode = onTheFly;
      // rate × 3 / 2 is 1.5 s of frames, e.g. 66150 at 44100 Hz; at 11025 Hz integer division
      // gives 16537.
      const Bytes tone = testing::pcmTone(f, f.rate * 3 / 2, 1);
      // The upper-case extension also checks that the name check ignores case.
      testing::writeWav(job.dir + "/tone.WAV", f, tone);
      job.writer.setWavFileName(job.dir + "/tone.WAV");
      job.record();

      const auto streams = testing::probeStreams(job.writer.filename);
      ASSERT_EQ(streams.size(), 2u);
      EXPECT_EQ(streams[0].at("codec_type"), "video");
      EXPECT_EQ(streams[0].at("nb_read_frames"), "3");
      EXPECT_EQ(streams[1].at("codec_type"), "audio");
      EXPECT_EQ(streams[1].at("sample_rate"), std::to_string(f.rate));
      EXPECT_EQ(streams[1].at("channels"), std::to_string(f.channels));
      expectAudio(job.writer.filename, f, tone);
      // A file set with setWavFileName is not added to the clip list, and its name is kept after a
      // successful write.
      EXPECT_TRUE(job.writer.soundClips().empty());
      EXPECT_EQ(job.writer.wavFileName(), job.dir + "/tone.WAV");
    }
  }
}

TEST(SoundtrackMerge, ClipsArePlacedAtTheirStartTimes) {
  struct Clip {
    PcmFormat format;
    std::int64_t frames;
    std::int32_t startMs;
  };
  struct Case {
    const char* name;
    std::vector<Clip> clips;  // added in this order
    // The expected audio from the tones of the clips (index = order added).
    std::function<Bytes(const std::vector<Bytes>& tones)> expected;
  };
  const PcmFormat cd{2, 44100, 16};
  const PcmFormat low8{1, 22050, 8};
  const PcmFormat phone{2, 8000, 16};
  // Start times in milliseconds map to frames at the clip rate: 5000 ms at 44100 Hz is 220500
  // frames, so after the 3 s clip (132300 frames) comes a gap of 88200 frames. Clips are laid out
  // by start time, not by the order added.
  const std::vector<Case> cases = {
      {"gap between two clips: silence spans samples 132300 to 220499",
       {{cd, 44100, 5000}, {cd, 132300, 0}},
       [&](const std::vector<Bytes>& t) { return concat({t[1], silence(cd, 220500 - 132300), t[0]}); }},
      {"a first clip that starts late follows silence",
       {{cd, 22050, 1000}},
       [&](const std::vector<Bytes>& t) { return concat({silence(cd, 44100), t[0]}); }},
      {"a clip that runs into the next is cut",
       {{cd, 441000, 0}, {cd, 22050, 4000}},
       [&](const std::vector<Bytes>& t) { return concat({head(t[0], 176400 * 4), t[1]}); }},
      {"a clip of another rate is left out",
       {{cd, 44100, 0}, {PcmFormat{2, 22050, 16}, 22050, 2000}, {cd, 4410, 3000}},
       [&](const std::vector<Bytes>& t) { return concat({t[0], silence(cd, 3 * 44100 - 44100), t[2]}); }},
      {"a clip of other channels is left out",
       {{cd, 4410, 0}, {PcmFormat{1, 44100, 16}, 4410, 100}},
       [&](const std::vector<Bytes>& t) { return t[0]; }},
      {"8-bit gaps are filled with 8-bit silence",
       {{low8, 11025, 0}, {low8, 1000, 1000}},
       [&](const std::vector<Bytes>& t) { return concat({t[0], silence(low8, 11025), t[1]}); }},
      {"without silence for the format a clip follows the previous one directly",
       {{phone, 8000, 0}, {phone, 4000, 3000}},
       [&](const std::vector<Bytes>& t) { return concat({t[0], t[1]}); }},
  };
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(c.name);
    Job job("placed-" + std::to_string(k));
    std::vector<Bytes> tones;
    for (std::size_t i = 0; i < c.clips.size(); ++i) {
      const Clip& clip = c.clips[i];
      // Seeds start at 1 and differ per clip, so a misplaced clip cannot match another clip's
      // samples.
      tones.push_back(testing::pcmTone(clip.format, clip.frames, static_cast<int>(i) + 1));
      const std::string path = job.dir + "/clip" + std::to_string(i) + ".wav";
      testing::writeWav(path, clip.format, tones.back());
      job.writer.AddSoundClip(path, clip.startMs);
    }
    job.record();
    // The output is decoded in the first-added clip's format, which in every case here is the
    // format the track is expected to have.
    expectAudio(job.writer.filename, c.clips[0].format, c.expected(tones));
  }
}

TEST(SoundtrackMerge, AFailingClipKeepsTheVideo) {
  Job job("missing-clip");
  const std::string missing = job.dir + "/missing.wav";
  job.writer.setWavFileName(missing);
  try {
    // A missing file raises AssertionFailure, not EngineError, with code 8004406F and the merging
    // source location.
    job.record();
    ADD_FAILURE() << "no error";
  } catch (const AssertionFailure& e) {
    EXPECT_THAT(e.what(), ::testing::MatchesRegex(
                              "FileOpen failed\\. Err: \\$8004406F: No such file or directory "
                              "\\(engine/composer/soundtrack_merge\\.cpp, line [0-9]+\\)"));
  }
  // After the failure the writer is not finalized and its clip list is empty, yet the output holds
  // the three video frames.
  EXPECT_FALSE(job.writer.finalized());
  EXPECT_TRUE(job.writer.soundClips().empty());
  const auto streams = testing::probeStreams(job.writer.filename);
  ASSERT_EQ(streams.size(), 1u);
  EXPECT_EQ(streams[0].at("nb_read_frames"), "3");
}

TEST(SoundtrackMerge, AClipWithoutFixedSampleSizeIsRefused) {
  Job job("no-sample-size");
  // Sound whose samples have no fixed size, as an AVI with variable-size audio chunks
  // holds it, in a file that carries the .wav extension.
  const std::string path = job.dir + "/variable.wav";
  {
    // Builds a stream whose dwSampleSize is 0, so it has no fixed sample size, then writes three
    // 417-byte chunks.
    avi::PAVIFILE file = nullptr;
    ASSERT_EQ(avi::AVIFileOpenA(&file, path, avi::OF_CREATE | avi::OF_WRITE), avi::AVIERR_OK);
    // Declared before streamOwner so it is destroyed after it, closing the stream before its file;
    // the block ends before the writer opens the file.
    const avi::FileHandle owner(file);
    avi::AVISTREAMINFO info;
    info.fccType = avi::streamtypeAUDIO;
    info.dwScale = 1152;
    info.dwRate = 44100;
    info.dwSampleSize = 0;
    avi::PAVISTREAM stream = nullptr;
    ASSERT_EQ(avi::AVIFileCreateStreamA(file, &stream, info), avi::AVIERR_OK);
    const avi::StreamHandle streamOwner(stream);
    avi::WAVEFORMATEX format;
    format.wFormatTag = 0x55;
    format.nChannels = 2;
    format.nSamplesPerSec = 44100;
    format.nBlockAlign = 1;
    ASSERT_EQ(avi::AVIStreamSetFormat(stream, 0, &format, sizeof format), avi::AVIERR_OK);
    const Bytes frame(417, 0x55);
    for (int i = 0; i < 3; ++i) {
      ASSERT_EQ(avi::AVIStreamWrite(stream, i, 1, frame.data(), static_cast<std::int32_t>(frame.size()),
                                    avi::AVIIF_KEYFRAME, nullptr, nullptr),
                avi::AVIERR_OK);
    }
  }
  job.writer.setWavFileName(path);
  try {
    job.record();
    ADD_FAILURE() << "no error";
  } catch (const AssertionFailure& e) {
    ADD_FAILURE() << e.what();
  } catch (const EngineError& e) {
    // The refusal must be an EngineError with exactly this message, and the video must still be
    // written.
    EXPECT_EQ(e.what(), "The soundtrack " + path + " cannot be used: its audio has no fixed sample size or no sample rate");
  }
  const auto streams = testing::probeStreams(job.writer.filename);
  ASSERT_EQ(streams.size(), 1u);
  EXPECT_EQ(streams[0].at("nb_read_frames"), "3");
}

TEST(SoundtrackName, OnlySoundFileExtensionsAreAccepted) {
  TAviComposer writer(1920, 1080);
  struct Case {
    std::string path;
    bool accepted;
  };
  // The extension check ignores case and looks only at the last extension of the file name. .mp4
  // is refused, "/music/.wav" counts as .wav, and the empty path is accepted by setWavFileName.
  const Case cases[] = {{"/music/song.wav", true},  {"/music/SONG.WAV", true},    {"/music/song.Wav", true},
                        {"/music/song.mp3", true},  {"/music/song.FLAC", true},   {"/music/song.ogg", true},
                        {"/music/song.oga", true},  {"/music/song.opus", true},   {"/music/song.m4a", true},
                        {"/music/song.mp4", false}, {"/music/song.txt", false},   {"/music/song", false},
                        {"/music/song.mp3.txt", false}, {"/music.mp3/song", false}, {"/music/.wav", true},
                        {"", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    writer.setWavFileName("/before/old.wav");
    try {
      writer.setWavFileName(c.path);
      EXPECT_TRUE(c.accepted);
      EXPECT_EQ(writer.wavFileName(), c.path);
    } catch (const EngineError& e) {
      EXPECT_FALSE(c.accepted);
      EXPECT_STREQ(e.what(), "WavFileName must name a sound file with one of the extensions .wav, .mp3, .flac, .ogg, .oga, .opus, .m4a");
      EXPECT_EQ(writer.wavFileName(), "/before/old.wav");
    }
    if (!c.path.empty()) {
      try {
        writer.AddSoundClip(c.path, 0);
        EXPECT_TRUE(c.accepted);
      } catch (const EngineError& e) {
        EXPECT_FALSE(c.accepted);
        EXPECT_STREQ(e.what(), "WavFileName must name a sound file with one of the extensions .wav, .mp3, .flac, .ogg, .oga, .opus, .m4a");
      }
    }
  }
  EXPECT_THROW(writer.AddSoundClip("", 0), EngineError);
  // A path that differs only in letter case changes nothing.
  writer.setWavFileName("/Music/Song.wav");
  writer.setWavFileName("/music/song.WAV");
  EXPECT_EQ(writer.wavFileName(), "/Music/Song.wav");
}

TEST(SoundtrackOpen, FailuresToOpenCarryTheirMessages) {
  Job job("open-failures");
  const std::string notRiff = job.dir + "/text.wav";
  std::ofstream(notRiff) << "this is no sound at all";
  const std::string noFormat = job.dir + "/noformat.wav";
  // The length 20 is passed so the embedded zero bytes are kept; the file is a RIFF WAVE header
  // with an empty data chunk and no format chunk.
  std::ofstream(noFormat, std::ios::binary) << std::string("RIFF\x0c\0\0\0WAVEdata\0\0\0\0", 20);
  // An AVI without sound, named as a WAV file.
  const std::string videoOnly = job.dir + "/video.wav";
  {
    // Made inside a block so the maker is gone before the job opens the file.
    TAviComposer maker(1920, 1080);
    maker.filename = videoOnly;
    maker.Width = maker.Height = 8;
    testing::recordPatternJob(maker, 1, 8, 8, 24);
  }
  struct Case {
    std::string path;
    std::string message;
    bool namesKept;
  };
  const Case cases[] = {
      {job.dir + "/missing.wav", "A disk error occurred while opening the audio file.", false},
      {notRiff,
       "According to the registry, the type of audio file specified in AVIFileOpen does not have a handler to "
       "process it.",
       false},
      {noFormat, "The file could not be read, indicating a corrupt file or an unrecognized format.", false},
      {videoOnly, "Unable to get audio stream", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Scratch-file mode is set for every case because the expected texts are the ones that mode
    // reports.
    job.writer.OnTheFlyMode = false;
    job.writer.setWavFileName(c.path);
    try {
      job.record();
      ADD_FAILURE() << "no error";
    } catch (const AssertionFailure& e) {
      ADD_FAILURE() << "assertion failure " << e.what();
    } catch (const EngineError& e) {
      EXPECT_EQ(e.what(), c.message);
    }
    // Only the file that opens but has no audio stream keeps its name; the other three refusals
    // clear it.
    EXPECT_EQ(job.writer.wavFileName(), c.namesKept ? c.path : "");
    // No scratch file may be left behind after a failed open.
    EXPECT_FALSE(fs::exists(job.writer.ScratchFileName));
  }
}

}  // namespace
}  // namespace moravel
