// Files written through the AVI services, judged by ffprobe and ffmpeg.
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "engine/avi/avi_services.h"
#include "engine/avi/reserved_outputs.h"
#include "tests/engine/avi_test_media.h"
#include "tests/support/ffmpeg_oracle.h"
#include "tests/support/test_paths.h"

namespace moravel::avi {
namespace {

using namespace testmedia;
using testing::decodeAudio;
using testing::decodeVideoFrames;
using testing::probePackets;
using testing::probeStreams;

// Returns the whole file as a string, which is empty when the file cannot be opened.
std::string slurpFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class AviWrite : public ::testing::Test {
 protected:
  void SetUp() override { AVIFileInit(); }
  void TearDown() override { AVIFileExit(); }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  std::string dir_ = testing::scratchDir("avi_write");
};

TEST_F(AviWrite, UncompressedFramesOfEveryDepthDecodeToTheSamePixels) {
  // The width of 13 makes rows need padding at most depths; for example, 39 bytes of 24-bit pixels
  // take a 40-byte stride.
  for (const int bits : {1, 4, 8, 24, 32}) {
    SCOPED_TRACE(bits);
    const std::string file = path("depth" + std::to_string(bits) + ".avi");
    std::vector<DibFrame> frames;
    for (int i = 0; i < 3; ++i) frames.push_back(patternFrame(13, 7, bits, i));

    PAVIFILE f = nullptr;
    ASSERT_EQ(AVIFileOpenA(&f, file, OF_CREATE | OF_WRITE), 0);
    PAVISTREAM s = addVideo(f, frames, 200);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(AVIStreamLength(s), 3);
    AVISTREAMINFO info;
    ASSERT_EQ(AVIStreamInfoA(s, &info, sizeof info), 0);
    EXPECT_EQ(info.dwLength, 3u);
    // The stream is released first. The file's release to zero then finishes the file, so ffprobe
    // can read it right after.
    EXPECT_EQ(AVIStreamRelease(s), 0u);
    EXPECT_EQ(AVIFileRelease(f), 0u);

    const auto streams = probeStreams(file);
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0].at("codec_type"), "video");
    EXPECT_EQ(streams[0].at("width"), "13");
    EXPECT_EQ(streams[0].at("height"), "7");
    // 200 ms frames give rate 1000 over scale 200, which ffprobe reports as 5/1.
    EXPECT_EQ(streams[0].at("r_frame_rate"), "5/1");
    EXPECT_EQ(streams[0].at("nb_read_frames"), "3");
    const auto decoded = decodeVideoFrames(file, "rgb24", 13, 7);
    ASSERT_EQ(decoded.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(decoded[i], rgb24Of(frames[i])) << "frame " << i;
    // addVideo flags every write AVIIF_KEYFRAME, so each packet must be reported as a key frame.
    for (const auto& p : probePackets(file)) EXPECT_EQ(p.at("flags").substr(0, 1), "K");
  }
}

TEST_F(AviWrite, SoundCreatedAfterTheVideoDecodesToTheSameSamples) {
  struct Case {
    int channels, rate, bits;
    const char* sampleFormat;
  };
  for (const Case c : {Case{2, 22050, 16, "s16le"}, Case{1, 11025, 8, "u8"}}) {
    SCOPED_TRACE(c.bits);
    const std::string file = path("sound" + std::to_string(c.bits) + ".avi");
    std::vector<DibFrame> frames;
    for (int i = 0; i < 4; ++i) frames.push_back(patternFrame(16, 8, 24, i));
    PAVIFILE f = nullptr;
    ASSERT_EQ(AVIFileOpenA(&f, file, OF_CREATE | OF_WRITE), 0);
    PAVISTREAM video = addVideo(f, frames, 500);
    ASSERT_NE(video, nullptr);
    // Only the stream reference is dropped; the file stays open, so the sound stream is created
    // after the video.
    AVIStreamRelease(video);

    // One write of 2.5 seconds, as the soundtrack merge does it.
    const WAVEFORMATEX w = pcmFormat(c.channels, c.rate, c.bits);
    // Stereo 16-bit at 22050 Hz gives 220500 bytes; mono 8-bit at 11025 Hz gives 27562, with the
    // half byte dropped.
    const auto sound = soundBytes(static_cast<std::size_t>(w.nAvgBytesPerSec) * 5 / 2);
    PAVISTREAM audio = nullptr;
    ASSERT_EQ(AVIFileCreateStreamA(f, &audio, audioInfo(w)), 0);
    ASSERT_EQ(AVIStreamSetFormat(audio, 0, &w, 16), 0);
    std::int32_t samples = 0, bytes = 0;
    // 220500 / 4 is 55125 blocks; with 1-byte blocks the count equals the byte count.
    const auto blocks = static_cast<std::int32_t>(sound.size() / w.nBlockAlign);
    ASSERT_EQ(AVIStreamWrite(audio, 0, blocks, sound.data(), static_cast<std::int32_t>(sound.size()), 0,
                             &samples, &bytes), 0);
    EXPECT_EQ(samples, blocks);
    EXPECT_EQ(AVIStreamLength(audio), blocks);
    AVIStreamRelease(audio);
    EXPECT_EQ(AVIFileRelease(f), 0u);

    const auto streams = probeStreams(file);
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(streams[0].at("nb_read_frames"), "4");
    EXPECT_EQ(streams[1].at("codec_type"), "audio");
    EXPECT_EQ(streams[1].at("sample_rate"), std::to_string(c.rate));
    EXPECT_EQ(streams[1].at("channels"), std::to_string(c.channels));
    EXPECT_EQ(decodeAudio(file, c.sampleFormat), sound);
    // Chunks of at most a second, so players never wait on one huge chunk.
    int audioChunks = 0;
    for (const IndexEntry& e : legacyIndex(file)) {
      if (e.id != "01wb") continue;
      ++audioChunks;
      EXPECT_LE(e.size, w.nAvgBytesPerSec);
      EXPECT_EQ(e.size % w.nBlockAlign, 0u);
    }
    // The single 2.5 s write is split into chunks of at most one second, giving three chunks.
    EXPECT_EQ(audioChunks, 3);
  }
}

TEST_F(AviWrite, ReleasingTheFileToZeroWhileAStreamLivesClosesTheFileSafely) {
  const std::string file = path("loop.avi");
  std::vector<DibFrame> frames{patternFrame(8, 8, 24, 0), patternFrame(8, 8, 24, 1)};
  PAVIFILE f = nullptr;
  ASSERT_EQ(AVIFileOpenA(&f, file, OF_CREATE | OF_WRITE), 0);
  PAVISTREAM s = addVideo(f, frames, 100);
  ASSERT_NE(s, nullptr);
  // The stream counts as a reference on the file: the closing loop needs two releases.
  EXPECT_EQ(AVIFileRelease(f), 1u);
  EXPECT_EQ(AVIFileRelease(f), 0u);
  // The file is complete although the stream still exists; the stream now refuses writes.
  EXPECT_EQ(probeStreams(file).at(0).at("nb_read_frames"), "2");
  EXPECT_EQ(AVIStreamWrite(s, 2, 1, frames[0].bits(), static_cast<std::int32_t>(frames[0].imageSize()),
                           AVIIF_KEYFRAME, nullptr, nullptr),
            AVIERR_FILEWRITE);
  // The refused write leaves the stream's length at the two frames written before the file closed.
  EXPECT_EQ(AVIStreamLength(s), 2);
  EXPECT_EQ(AVIStreamRelease(s), 0u);
}

TEST_F(AviWrite, EndWritingCompletesTheFileBeforeTheLastRelease) {
  const std::string file = path("end.avi");
  std::vector<DibFrame> frames{patternFrame(8, 4, 8, 0)};
  PAVIFILE f = nullptr;
  ASSERT_EQ(AVIFileOpenA(&f, file, OF_CREATE | OF_WRITE), 0);
  PAVISTREAM s = addVideo(f, frames, 40);
  ASSERT_EQ(AVIFileEndWriting(f), 0);
  // No write error is pending on the file after a clean end.
  EXPECT_EQ(AVIFileWriteError(f), 0);
  EXPECT_EQ(probeStreams(file).at(0).at("nb_read_frames"), "1");
  EXPECT_EQ(decodeVideoFrames(file, "rgb24", 8, 4).at(0), rgb24Of(frames[0]));
  // 32 bytes is the whole 8x4 8-bit frame. The write is refused because writing has ended, not
  // because of its size.
  EXPECT_EQ(AVIStreamWrite(s, 1, 1, frames[0].bits(), 32, AVIIF_KEYFRAME, nullptr, nullptr), AVIERR_FILEWRITE);
  AVIStreamRelease(s);
  EXPECT_EQ(AVIFileRelease(f), 0u);
  // The final release must not change the file that ending the writing already completed.
  EXPECT_EQ(probeStreams(file).at(0).at("nb_read_frames"), "1");
}

TEST_F(AviWrite, AFullDiskIsReportedByWritesAndByTheFile) {
  // /dev/full, handed in as a file its creator made, stands for a disk that is full.
  const int full = ::open("/dev/full", O_RDWR | O_CLOEXEC);
  ASSERT_GE(full, 0);
  const OutputReservation reserved("/dev/full", full);
  ::close(full);
  PAVIFILE f = nullptr;
  ASSERT_EQ(AVIFileOpenA(&f, "/dev/full", OF_CREATE | OF_WRITE), 0);
  // 640 x 480 x 4 is 1228800 bytes.
  const DibFrame frame = patternFrame(640, 480, 32, 0);  // 1.2 MB: more than the write buffer
  PAVISTREAM s = addVideo(f, {frame}, 40);
  ASSERT_NE(s, nullptr);
  HRESULT r = 0;
  // Up to three more frames are written, stopping at the first failure, since buffering can delay
  // the error.
  for (int i = 0; i < 3 && r == 0; ++i) {
    r = AVIStreamWrite(s, 1 + i, 1, frame.bits(), static_cast<std::int32_t>(frame.imageSize()),
                       AVIIF_KEYFRAME, nullptr, nullptr);
  }
  EXPECT_EQ(r, AVIERR_FILEWRITE);
  // The failure stays recorded on the file and is reported again when writing ends.
  EXPECT_EQ(AVIFileWriteError(f), AVIERR_FILEWRITE);
  EXPECT_EQ(AVIFileEndWriting(f), AVIERR_FILEWRITE);
  AVIStreamRelease(s);
  EXPECT_EQ(AVIFileRelease(f), 0u);
}

TEST_F(AviWrite, CreatesOnlyNewFilesOrWritesThroughAReservedOne) {
  // Whatever is at the name already (a file, a link planted to another file) stays as it is.
  const std::string victim = path("victim");
  std::ofstream(victim) << "precious";
  std::filesystem::create_symlink(victim, path("linked.avi"));
  std::ofstream(path("existing.avi")) << "old";
  for (const char* name : {"linked.avi", "existing.avi"}) {
    PAVIFILE f = nullptr;
    // Both names already exist, one as a link to another file, so opening for creation must fail
    // and leave them as they are.
    EXPECT_EQ(AVIFileOpenA(&f, path(name), OF_CREATE | OF_WRITE), AVIERR_FILEOPEN) << name;
  }
  EXPECT_EQ(slurpFile(victim), "precious");
  EXPECT_EQ(slurpFile(path("existing.avi")), "old");

  // A reserved name is written from the start through its creator's descriptor, even when
  // the name itself was swapped for a link since.
  const std::string reservedName = path("reserved.avi");
  const int fd = ::open(reservedName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  // These bytes must not survive, since the file is written from the start; ffprobe reading the
  // renamed file confirms it.
  ASSERT_EQ(::write(fd, "stale bytes", 11), 11);
  {
    const OutputReservation reserved(reservedName, fd);
    // The rename moves the file the descriptor refers to, and a link to victim takes its old name.
    std::filesystem::rename(reservedName, path("moved.avi"));
    std::filesystem::create_symlink(victim, reservedName);
    const std::vector<DibFrame> frames = {patternFrame(8, 4, 24, 0)};
    PAVIFILE f = nullptr;
    ASSERT_EQ(AVIFileOpenA(&f, reservedName, OF_CREATE | OF_WRITE), 0);
    PAVISTREAM s = addVideo(f, frames, 40);
    ASSERT_NE(s, nullptr);
    AVIStreamRelease(s);
    EXPECT_EQ(AVIFileRelease(f), 0u);
  }
  ::close(fd);
  EXPECT_EQ(slurpFile(victim), "precious");
  // The AVI landed in the renamed file, so the data followed the descriptor and not the name.
  EXPECT_EQ(probeStreams(path("moved.avi")).at(0).at("nb_read_frames"), "1");
  // Once the scope holding the reservation has closed, the name no longer counts as reserved.
  EXPECT_FALSE(isReservedOutput(reservedName));
}

TEST_F(AviWrite, AFileSizeLimitReachedAtTheEndIsReportedByEndWriting) {
  // A child process with a small file-size limit stands for a disk that fills up while the
  // headers and index are written.
  const std::string file = path("limited.avi");
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // With SIGXFSZ ignored, writing past the limit fails with an error instead of killing the
    // child.
    std::signal(SIGXFSZ, SIG_IGN);
    // The limit is 200 KiB, below the ten 30000-byte frames (100 x 100 x 3).
    const rlimit limit{200 * 1024, 200 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    PAVIFILE f = nullptr;
    // _exit codes tell the parent which step failed: 10 for opening, 11 for an end other than
    // AVIERR_FILEWRITE. _exit keeps the child from running the test framework's exit handlers.
    if (AVIFileOpenA(&f, file, OF_CREATE | OF_WRITE) != 0) _exit(10);
    const DibFrame frame = patternFrame(100, 100, 24, 0);  // 30 KB each, buffered
    PAVISTREAM s = addVideo(f, std::vector<DibFrame>(10, frame), 40);
    const HRESULT end = AVIFileEndWriting(f);
    AVIStreamRelease(s);
    AVIFileRelease(f);
    _exit(end == AVIERR_FILEWRITE ? 0 : 11);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by a signal would not count as exited, so this also catches SIGXFSZ not being
  // ignored.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(AviWrite, StreamsNeedAFrameRateAndAFormat) {
  PAVIFILE f = nullptr;
  ASSERT_EQ(AVIFileOpenA(&f, path("bad.avi"), OF_CREATE | OF_WRITE), 0);
  PAVISTREAM s = nullptr;
  // A frame time of 0 gives a zero scale, which is refused; the output pointer is left null.
  EXPECT_EQ(AVIFileCreateStreamA(f, &s, videoInfo(8, 8, 0)), AVIERR_BADPARAM);
  EXPECT_EQ(s, nullptr);
  ASSERT_EQ(AVIFileCreateStreamA(f, &s, videoInfo(8, 8, 40)), 0);
  const std::uint8_t bytes[4] = {};
  // A stream with no format set refuses writes.
  EXPECT_EQ(AVIStreamWrite(s, 0, 1, bytes, 4, AVIIF_KEYFRAME, nullptr, nullptr), AVIERR_BADFORMAT);
  AVIStreamRelease(s);
  AVIFileRelease(f);
  // A path in a directory that does not exist fails to open and leaves f null.
  EXPECT_EQ(AVIFileOpenA(&f, dir_ + "/missing/x.avi", OF_CREATE | OF_WRITE), AVIERR_FILEOPEN);
  EXPECT_EQ(f, nullptr);
}

TEST(FourCC, KeepsTheFirstFourCharactersAndTheirCasePaddedWithBlanks) {
  EXPECT_EQ(mmioStringToFOURCCA("MJPG"), makeFourCC('M', 'J', 'P', 'G'));
  EXPECT_EQ(mmioStringToFOURCCA("xvid"), makeFourCC('x', 'v', 'i', 'd'));
  EXPECT_EQ(mmioStringToFOURCCA("cvidX"), makeFourCC('c', 'v', 'i', 'd'));
  EXPECT_EQ(mmioStringToFOURCCA("ab"), makeFourCC('a', 'b', ' ', ' '));
  // The first character sits in the lowest byte.
  EXPECT_EQ(mmioStringToFOURCCA("MJPG") & 0xFF, static_cast<FOURCC>('M'));
}

}  // namespace
}  // namespace moravel::avi
