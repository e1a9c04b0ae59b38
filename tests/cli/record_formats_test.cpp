// Pictures and soundtracks of the kinds other programs make today, made here by ImageMagick and
// ffmpeg and recorded by the recorder: every frame must show what ImageMagick decodes from the
// same file (PSNR), through ffmpeg and GStreamer alike, and every soundtrack must hold exactly
// the samples ffmpeg decodes from it, on the fly and through the scratch file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/cli/recorder_helpers.h"
#include "tests/support/gstreamer_oracle.h"
#include "tests/support/test_paths.h"

namespace moravel {
namespace {

using namespace clitest;

// Copies a process's output text byte for byte, so pixels and samples can be compared as raw
// bytes.
std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// PSNR of two RGB24 pictures of the same size; 99 when equal.
double psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  // Pictures of different sizes, or two empty ones, give -1, below every threshold used here, so a
  // size mismatch fails the PSNR checks instead of being measured.
  if (a.size() != b.size() || a.empty()) return -1;
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const double d = static_cast<double>(a[i]) - b[i];
    sum += d * d;
  }
  // A zero sum would divide by zero in the logarithm below, so equal pictures return early; the
  // natural-size check for lossless cases asks for exactly this value.
  if (sum == 0) return 99;
  // PSNR is 10 log10(255 squared / mean squared error over every byte); a mean squared error of
  // 6.5 gives 10 log10(65025 / 6.5), about 40 dB.
  return 10 * std::log10(255.0 * 255.0 / (sum / static_cast<double>(a.size())));
}

// The ASSERT inside this void helper returns only from the helper, so a failed command is reported
// but the calling test carries on.
void run(const std::vector<std::string>& argv) {
  const ProcessResult r = testing::runProcess(argv);
  ASSERT_EQ(r.exitCode, 0) << argv[0] << " " << argv.back() << ": " << r.err;
}

// What ImageMagick decodes from the file (its first frame or page, turned upright), over
// white, scaled with a box filter to width x height, as RGB24.
std::vector<std::uint8_t> imageMagickPixels(const std::string& path, int width, int height) {
  // The trailing "!" makes ImageMagick scale to exactly width x height, ignoring the aspect ratio,
  // to match the recorder's frame size.
  const std::string size = std::to_string(width) + "x" + std::to_string(height) + "!";
  // "rgb:-" with "-depth 8" writes raw 8-bit RGB to standard output, the same layout as the rgb24
  // frames decoded from the video, so the two compare byte for byte.
  const ProcessResult r = testing::runProcess({"convert", path + "[0]", "-auto-orient", "-background", "white",
                                               "-flatten", "-filter", "box", "-resize", size, "-depth", "8", "rgb:-"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return bytesOf(r.out);
}

// A minPsnr of 99 also requires the frame to equal ImageMagick's pixels exactly at natural size.
struct PictureCase {
  const char* file;                 // made in the scratch folder
  std::vector<std::string> make;    // the ImageMagick command, the output last
  double minPsnr;                   // at natural size (lossy ones decoded by their own library on both sides)
};

// All cases go into one AVI with one frame each, recorded twice; every frame is compared with
// ImageMagick's decode of its picture, and GStreamer must decode the same pixels as ffmpeg.
TEST(RecorderFormats, PicturesOfEveryKindShowWhatImageMagickDecodes) {
  const std::string dir = testing::scratchDir("cli_picture_formats");
  const std::string src = dir + "/source.png", tall = dir + "/tall.png";
  // Fixed seeds make the plasma pictures the same on every run; the tall one is portrait so that
  // the turned TIFF, once set upright by its orientation tag, fills the same 160 x 120 frame.
  run({"convert", "-size", "160x120", "-seed", "7", "plasma:", "-depth", "8", src});
  run({"convert", "-size", "120x160", "-seed", "3", "plasma:", "-depth", "8", tall});
  const std::string circle = "circle 80,60 80,20";
  // A transparent canvas with a red circle of radius 40 at its centre; the transparent parts are
  // compared with ImageMagick's flattening over white.
  const auto alpha = [&](const std::string& out) {
    return std::vector<std::string>{"convert", "-size", "160x120", "xc:none", "-fill", "red", "-draw", circle, out};
  };
  const std::vector<PictureCase> cases = {
      {"rgb8.png", {"convert", src, dir + "/rgb8.png"}, 99},
      {"rgb16.png", {"convert", src, "-depth", "16", dir + "/rgb16.png"}, 45},
      {"palette.png", {"convert", src, "PNG8:" + dir + "/palette.png"}, 99},
      {"gray16.png", {"convert", src, "-type", "Grayscale", "-depth", "16", dir + "/gray16.png"}, 45},
      {"gray1.png", {"convert", src, "-type", "Grayscale", "-depth", "1", dir + "/gray1.png"}, 99},
      {"interlaced.png", {"convert", src, "-interlace", "PNG", dir + "/interlaced.png"}, 99},
      {"alpha.png", alpha(dir + "/alpha.png"), 45},
      {"lossy.webp", {"convert", src, "-quality", "80", dir + "/lossy.webp"}, 45},
      {"lossless.webp", {"convert", src, "-define", "webp:lossless=true", dir + "/lossless.webp"}, 99},
      {"alpha.webp", alpha(dir + "/alpha.webp"), 40},
      {"animated.webp", {"convert", "-size", "160x120", "xc:orange", "xc:blue", "-delay", "10", dir + "/animated.webp"}, 45},
      {"strips.tif", {"convert", src, dir + "/strips.tif"}, 99},
      {"tiles16.tif", {"convert", src, "-depth", "16", "-define", "tiff:tile-geometry=64x64", dir + "/tiles16.tif"}, 45},
      {"cmyk.tif", {"convert", src, "-colorspace", "CMYK", dir + "/cmyk.tif"}, 40},
      {"cmyk16.tif", {"convert", src, "-depth", "16", "-colorspace", "CMYK", dir + "/cmyk16.tif"}, 40},
      {"cmyk16tiles.tif", {"convert", src, "-depth", "16", "-colorspace", "CMYK", "-define", "tiff:tile-geometry=64x64",
                           "-compress", "zip", dir + "/cmyk16tiles.tif"}, 40},
      {"pages.tif", {"convert", "-size", "160x120", "xc:orange", "xc:blue", dir + "/pages.tif"}, 99},
      {"turned.tif", {"convert", tall, "-orient", "right-top", dir + "/turned.tif"}, 99},
      {"alpha.tif", alpha(dir + "/alpha.tif"), 45},
      {"first.gif", {"convert", "-delay", "10", "-size", "160x120", "xc:orange", "xc:blue", dir + "/first.gif"}, 99},
      {"photo.gif", {"convert", src, dir + "/photo.gif"}, 99},
      {"photo.heic", {"convert", src, dir + "/photo.heic"}, 45},
      {"alpha.heic", alpha(dir + "/alpha.heic"), 40},
      {"photo.avif", {"convert", src, dir + "/photo.avif"}, 45},
      {"png-named.jpg", {"convert", src, "PNG:" + dir + "/png-named.jpg"}, 99},
  };
  // Every file is made before recording, and pictures keeps the cases' order, so frame i of the
  // video belongs to case i.
  std::vector<std::string> pictures;
  for (const PictureCase& c : cases) {
    run(c.make);
    pictures.push_back(dir + "/" + c.file);
  }
  // At natural size, then shrunk to half (the decoders that shrink while decoding do so).
  for (const auto& [width, height, slack] : {std::tuple{160, 120, 0.0}, std::tuple{80, 60, 12.0}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    const std::string out = dir + "/formats" + std::to_string(width) + ".avi";
    std::vector<std::string> args = {"-o", out, "-W", std::to_string(width), "-H", std::to_string(height)};
    args.insert(args.end(), pictures.begin(), pictures.end());
    const ProcessResult r = record(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto frames = testing::decodeVideoFrames(out, "rgb24", width, height);
    const testing::GstVideo gst = testing::gstreamerDecodeVideo(out);
    EXPECT_TRUE(gst.clean) << gst.log;
    // Frame counts are asserted before indexing, so a missing frame stops the test instead of
    // reading past the end.
    ASSERT_EQ(frames.size(), cases.size());
    ASSERT_EQ(gst.frames.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
      const auto expected = imageMagickPixels(pictures[i], width, height);
      // Thresholds are capped at 45 dB: a lossless case needs 45 at 160 x 120 (plus exact equality
      // below) and 45 - 12 = 33 at 80 x 60, while a case of 40 needs 28 at half size.
      const double minimum = std::min(cases[i].minPsnr, 45.0) - slack;
      EXPECT_GE(psnr(frames[i], expected), minimum) << cases[i].file;
      // GStreamer's frames arrive as BGRA; converted to RGB24 they must equal ffmpeg's decode
      // exactly.
      EXPECT_EQ(testing::bgraToRgb24(gst.frames[i]), frames[i]) << cases[i].file;
      if (width == 160 && cases[i].minPsnr >= 99) {
        EXPECT_EQ(psnr(frames[i], expected), 99) << cases[i].file;
      }
    }
  }
}

// A PNG named .jpg and a PNG whose header claims a huge size must both be refused with the quoted
// path and a reason naming PNG, not the file's extension.
TEST(RecorderFormats, PicturesThatCannotBeReadAreNamedWithWhatTheyReallyAre) {
  const std::string dir = testing::scratchDir("cli_picture_refusals");
  const std::string png = dir + "/photo.jpg";
  run({"convert", "-size", "64x48", "xc:orange", "PNG:" + png});
  std::string bytes = slurp(png);
  // The first 40 bytes keep the 8-byte signature and the 25-byte IHDR chunk but none of the image
  // data.
  spit(png, bytes.substr(0, 40));  // the header, no image data
  // A PNG that declares 100,000 x 100,000 pixels: refused by its header.
  std::string bomb = bytes.substr(0, 33);
  // The first 33 bytes are the signature and IHDR; the width and height fields, big-endian at
  // offsets 16 and 20, are both overwritten with side.
  const std::uint8_t side[4] = {0x00, 0x01, 0x86, 0xA0};
  bomb.replace(16, 4, reinterpret_cast<const char*>(side), 4);
  bomb.replace(20, 4, reinterpret_cast<const char*>(side), 4);
  spit(dir + "/bomb.png", bomb);
  struct Case {
    std::string file;
    std::string reason;
  };
  for (const Case& c : {Case{png, "the PNG data cannot be decoded"}, Case{dir + "/bomb.png", "too large (100000 x 100000 pixels)"}}) {
    const ProcessResult r = record({"-o", dir + "/out.avi", c.file});
    EXPECT_EQ(r.exitCode, 1) << c.file;
    EXPECT_NE(r.err.find("\"" + c.file + "\""), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
  }
}

// The samples ffmpeg decodes from a file as 16-bit PCM with the given number of channels.
std::vector<std::uint8_t> ffmpegSamples(const std::string& path, int channels) {
  // The channel count is forced with -ac, so a six-channel source yields the stereo mix the video
  // is expected to hold.
  const ProcessResult r = testing::runProcess({"ffmpeg", "-v", "error", "-i", path, "-f", "s16le", "-ac",
                                               std::to_string(channels), "-"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return bytesOf(r.out);
}

// One compressed soundtrack, made from the tone with ffmpeg, and the format the recorded video
// must store it in.
struct SoundCase {
  const char* file;
  std::vector<std::string> encode;  // ffmpeg's output options
  int channels;                     // in the video: the source's, mixed down to stereo
  int rate;
  bool cover = false;               // with the album cover as an attached picture, as players tag songs
};

// Each soundtrack is recorded with one picture, on the fly and through the scratch file; the video
// must hold exactly the samples ffmpeg decodes from the source, read back alike by ffmpeg and
// GStreamer.
TEST(RecorderFormats, CompressedSoundtracksHoldExactlyTheSamplesFfmpegDecodes) {
  const std::string dir = testing::scratchDir("cli_sound_formats");
  const std::string picture = solidPicture(dir + "/red.bmp", "red", 64, 48);
  // A 2.3 s tone at 44100 Hz: 101,430 frames, or 405,720 bytes in stereo 16-bit.
  const std::string tone = "sine=frequency=440:sample_rate=44100:duration=2.3";
  const std::vector<SoundCase> cases = {
      {"stereo.mp3", {"-ac", "2", "-c:a", "libmp3lame", "-b:a", "128k"}, 2, 44100},
      {"mono.mp3", {"-ac", "1", "-c:a", "libmp3lame"}, 1, 44100},
      {"song.flac", {"-ac", "2", "-c:a", "flac"}, 2, 44100},
      {"surround.flac", {"-ac", "6", "-c:a", "flac"}, 2, 44100},
      {"song.ogg", {"-ac", "2", "-c:a", "libvorbis"}, 2, 44100},
      {"song.opus", {"-ac", "2", "-ar", "48000", "-c:a", "libopus"}, 2, 48000},
      {"opus.ogg", {"-ac", "1", "-ar", "48000", "-c:a", "libopus"}, 1, 48000},
      {"aac.m4a", {"-ac", "2", "-c:a", "aac"}, 2, 44100},
      {"alac.m4a", {"-ac", "2", "-c:a", "alac"}, 2, 44100},
      {"cover.mp3", {"-ac", "2", "-c:a", "libmp3lame"}, 2, 44100, true},
      {"cover.m4a", {"-ac", "2", "-c:a", "aac"}, 2, 44100, true},
  };
  for (const SoundCase& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string song = dir + "/" + c.file;
    std::vector<std::string> make = {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", tone};
    make.insert(make.end(), c.encode.begin(), c.encode.end());
    // A song with a cover is first encoded to a plain_ file, then remuxed with the picture as an
    // attached PNG stream while its audio is copied unchanged.
    make.push_back(c.cover ? dir + "/plain_" + c.file : song);
    run(make);
    if (c.cover) {
      run({"ffmpeg", "-v", "error", "-y", "-i", dir + "/plain_" + c.file, "-i", picture, "-map", "0", "-map", "1", "-c:a",
           "copy", "-c:v", "png", "-disposition:v", "attached_pic", song});
    }
    // The expected samples come from decoding the finished song, cover and all; more than 100,000
    // bytes rules out an empty or near-empty decode.
    const auto expected = ffmpegSamples(song, c.channels);
    ASSERT_GT(expected.size(), 100000u);
    for (const bool scratch : {false, true}) {
      SCOPED_TRACE(scratch ? "through the scratch file" : "on the fly");
      const std::string out = dir + "/out.avi";
      // With one picture, --fit-soundtrack makes the video last as long as the soundtrack, which
      // the duration check below relies on.
      std::vector<std::string> args = {"-o", out, "-W", "64", "-H", "48", "-s", song, "--fit-soundtrack"};
      if (scratch) args.push_back("--scratch");
      args.push_back(picture);
      const ProcessResult r = record(args);
      ASSERT_EQ(r.exitCode, 0) << r.err;
      const auto streams = testing::probeStreams(out);
      const auto* audio = streamOf(streams, "audio");
      const auto* video = streamOf(streams, "video");
      ASSERT_NE(audio, nullptr);
      ASSERT_NE(video, nullptr);
      // The sound is stored as uncompressed 16-bit PCM, which is why the decoded bytes can equal
      // the expected ones exactly.
      EXPECT_EQ(audio->at("codec_name"), "pcm_s16le");
      EXPECT_EQ(audio->at("channels"), std::to_string(c.channels));
      EXPECT_EQ(audio->at("sample_rate"), std::to_string(c.rate));
      EXPECT_TRUE(testing::decodeAudio(out, "s16le") == expected) << "ffmpeg's samples differ";
      const testing::GstAudio gst = testing::gstreamerDecodeAudio(out);
      EXPECT_TRUE(gst.clean) << gst.log;
      EXPECT_TRUE(gst.samples == expected) << "GStreamer's samples differ";
      // Fit to the music: one picture lasts the decoded length, to the millisecond.
      const double seconds = static_cast<double>(expected.size()) / (2.0 * c.channels * c.rate);
      // Seconds are bytes / (2 bytes x channels x rate), e.g. 405,720 / (2 x 2 x 44100) = 2.3 s;
      // the 1.5 ms slack covers a frame time rounded to a whole millisecond.
      EXPECT_NEAR(std::stod(video->at("duration")), seconds, 0.0015);
    }
  }
}

// Damaged soundtracks must fail with exit code 1 in both modes, naming the file and the decoder's
// reason, and must also fail when only their length is read for --fit-soundtrack.
TEST(RecorderFormats, DamagedSoundtracksAreRefusedWithTheDecodersReason) {
  const std::string dir = testing::scratchDir("cli_sound_damaged");
  const std::string picture = solidPicture(dir + "/red.bmp", "red", 64, 48);
  const std::string tone = "sine=frequency=440:sample_rate=44100:duration=3";
  run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", tone, "-c:a", "libmp3lame", dir + "/whole.mp3"});
  run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", tone, "-c:a", "flac", dir + "/whole.flac"});
  // Two thirds of the 3 s MP3 is about 2.0 s, which is why the reason expects "ends early: 2.0".
  const std::string mp3 = slurp(dir + "/whole.mp3"), flac = slurp(dir + "/whole.flac");
  // Cut inside a frame, two thirds in.
  spit(dir + "/cut.mp3", mp3.substr(0, mp3.size() * 2 / 3 + 17));
  // Bytes of a frame in the middle overwritten.
  std::string bad = flac;
  // Overwrites 64 bytes from the middle of the FLAC file with one repeated value.
  for (std::size_t i = flac.size() / 2; i < flac.size() / 2 + 64; ++i) bad[i] = static_cast<char>(0x5A);
  spit(dir + "/bad.flac", bad);
  spit(dir + "/noise.mp3", std::string(5000, '\x17'));
  struct Case {
    std::string file;
    std::string reason;
  };
  // The noise file has an empty reason, and find("") matches at position 0, so for it only the
  // exit code is checked.
  for (const Case& c : {Case{dir + "/cut.mp3", "cannot be decoded: the file ends early: 2.0"},
                        Case{dir + "/bad.flac", "cannot be decoded: the flac data is damaged after 1."},
                        Case{dir + "/noise.mp3", ""},
                        // Frames with another channel count than the stream's header gives.
                        Case{testing::media("flac-testbench/faulty/04 - wrong number of channels.flac"),
                             "cannot be decoded: the flac data is damaged after 0.000 s of sound (the sound changes its format midway)"}}) {
    for (const bool scratch : {false, true}) {
      std::vector<std::string> args = {"-o", dir + "/out.avi", "-s", c.file, picture};
      if (scratch) args.push_back("--scratch");
      const ProcessResult r = record(args);
      EXPECT_EQ(r.exitCode, 1) << c.file;
      EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
      // The quoted path is checked only where a reason is given; the noise file's path is still
      // required by the fitting check below.
      if (!c.reason.empty()) {
        EXPECT_NE(r.err.find("\"" + c.file + "\""), std::string::npos) << r.err;
      }
    }
    // Fitting reads the soundtrack's length before recording, so every damaged file must be
    // refused there too, with its path quoted.
    const ProcessResult fit = record({"-o", dir + "/out.avi", "-s", c.file, "--fit-soundtrack", picture});
    EXPECT_EQ(fit.exitCode, 1);
    EXPECT_NE(fit.err.find("\"" + c.file + "\""), std::string::npos) << fit.err;
  }
}

}  // namespace
}  // namespace moravel
