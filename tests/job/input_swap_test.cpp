// Inputs checked before the run may be swapped for a FIFO, which blocks whoever opens it
// for reading, before the run gets to them. The run checks what it opened, not the name, and
// ends naming the file instead of waiting for a writer that never comes.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/composer/avi_composer.h"
#include "job/run/recording_plan.h"
#include "job/run/recording_run.h"
#include "tests/engine/picture_test_support.h"
#include "tests/support/test_paths.h"

namespace moravel::run {
namespace {

namespace fs = std::filesystem;

// Puts a FIFO in place of `victim` once the first picture is in.
class SwapAfterFirst : public RecordingObserver {
 public:
  explicit SwapAfterFirst(std::string victim) : victim_(std::move(victim)) {}
  void pictureAdded(int done, int) override {
    if (done != 1) return;
    fs::remove(victim_);
    ASSERT_EQ(::mkfifo(victim_.c_str(), 0600), 0);
  }

 private:
  std::string victim_;
};

TEST(InputSwap, AFifoPutInPlaceOfTheLastPictureEndsTheRunNamingIt) {
  testing::ensureGuiApplication();
  for (const int threads : {1, 2}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    const std::string dir = testing::scratchDir("input_swap");
    std::vector<std::string> pictures;
    for (int i = 0; i < 12; ++i) {
      pictures.push_back(dir + "/p" + std::to_string(i) + ".bmp");
      fs::copy_file(testing::media("pillow/bmp-bmpsuite/g/rgb24.bmp"), pictures.back());
    }
    RecordingJob job;
    job.pictures = pictures;
    job.target = dir + "/out.avi";
    job.width = 64;
    job.height = 48;
    job.threads = threads;
    TAviComposer writer;
    SwapAfterFirst observer(pictures.back());
    try {
      runRecording(writer, job, observer);
      ADD_FAILURE() << "the run went on";
    } catch (const RecordingError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find("Picture 12 of 12"), std::string::npos) << message;
      EXPECT_NE(message.find("\"" + pictures.back() + "\""), std::string::npos) << message;
      EXPECT_NE(message.find("not a regular file"), std::string::npos) << message;
    }
  }
}

TEST(InputSwap, AFifoInPlaceOfTheSoundtrackIsRefusedAtOnce) {
  const std::string dir = testing::scratchDir("input_swap_sound");
  ASSERT_EQ(::mkfifo((dir + "/song.wav").c_str(), 0600), 0);
  RecordingJob job;
  job.pictures = {testing::media("pillow/bmp-bmpsuite/g/rgb24.bmp")};
  job.target = dir + "/out.avi";
  job.soundtrack = dir + "/song.wav";
  TAviComposer writer;
  RecordingObserver observer;
  try {
    runRecording(writer, job, observer);
    ADD_FAILURE() << "the run went on";
  } catch (const RecordingError& e) {
    EXPECT_NE(std::string(e.what()).find("\"" + dir + "/song.wav\""), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace moravel::run
