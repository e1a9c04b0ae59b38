// A disk that refuses writes part-way through a recording. A file size limit (RLIMIT_FSIZE)
// stands in for a full disk without needing one: writes beyond it fail with EFBIG as writes
// onto a full disk fail with ENOSPC. Whichever step of the writer meets the refusal, the run
// names the target and the system's reason, keeps the older file of the target's name and
// leaves nothing behind.
#include <signal.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "engine/composer/avi_composer.h"
#include "job/run/target_recording.h"
#include "tests/support/ffmpeg_oracle.h"
#include "tests/support/folder_checks.h"
#include "tests/support/test_paths.h"
#include "tests/support/wav_fixture.h"

namespace moravel::run {
namespace {

namespace fs = std::filesystem;
using testing::lockable;
using testing::namesIn;

// Files this process writes may not grow beyond `bytes` while it lives.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    // Without this the first refused write would end the process.
    savedHandler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, savedHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  sighandler_t savedHandler_ = SIG_DFL;
};

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

RecordingPlan planFor(const std::string& dir, const std::string& target, int width, int height, int frames,
                      bool sound, bool onTheFly) {
  RecordingPlan plan;
  for (int i = 0; i < frames; ++i) {
    const std::string picture = dir + "/p" + std::to_string(i) + ".bmp";
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(i * 90, 200, 200));
    EXPECT_TRUE(image.save(QString::fromStdString(picture), "BMP"));
    plan.job.pictures.push_back(picture);
  }
  if (sound) {
    const testing::PcmFormat format{2, 44100, 16};
    plan.job.soundtrack = dir + "/tone.wav";
    testing::writeWav(plan.job.soundtrack, format, testing::pcmTone(format, 44100));
  }
  plan.job.target = target;
  plan.job.width = width;
  plan.job.height = height;
  plan.job.frameTimeMs = 500;
  plan.job.onTheFly = onTheFly;
  return plan;
}

TEST(TargetWriteFailure, NamesTheTargetAndTheReasonAtEveryStep) {
  struct Case {
    const char* step;
    bool onTheFly;
    int width, height, frames;
    bool sound;
    rlim_t limit;
  };
  const Case cases[] = {
      // 900 KB frames: the buffer goes out while frames are added.
      {"on the fly, adding frames", true, 640, 480, 3, false, 1500000},
      {"scratch file, adding frames", false, 640, 480, 3, false, 1500000},
      // Small frames fit; a second of sound (176 KB) does not.
      {"on the fly, merging the soundtrack", true, 64, 48, 3, true, 100000},
      {"save step", false, 64, 48, 3, true, 100000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    const std::string dir = testing::scratchDir("write_failure");
    const std::string target = dir + "/clip.avi";
    std::ofstream(target) << "an older video";
    const RecordingPlan plan = planFor(dir, target, c.width, c.height, c.frames, c.sound, c.onTheFly);
    const std::set<std::string> before = namesIn(dir);
    TAviComposer writer;
    TargetObserver observer;
    std::vector<std::string> notes;
    std::string message;
    {
      const FileSizeLimit limit(c.limit);
      try {
        recordToTarget(writer, plan, observer, notes);
      } catch (const RecordingError& e) {
        message = e.what();
      }
    }
    EXPECT_EQ(message, "Cannot write \"" + target + "\": File too large");
    EXPECT_EQ(slurp(target), "an older video");
    EXPECT_EQ(namesIn(dir), before) << "a temporary or scratch file was left";

    // The same writer records again once the disk takes the bytes.
    RecordingPlan again = plan;
    again.job.target = dir + "/again.avi";
    ASSERT_NO_THROW(recordToTarget(writer, again, observer, notes));
    const auto streams = testing::probeStreams(again.job.target);
    ASSERT_EQ(streams.size(), c.sound ? 2u : 1u);
    EXPECT_EQ(streams[0].at("nb_read_frames"), std::to_string(c.frames));
  }
}

}  // namespace
}  // namespace moravel::run
