// A stop asked while a metafile is being converted ends its conversion at once, and the run
// ends as stopped (not failed), keeping the pictures before it; meanwhile the run keeps
// handing the observer its waits (a window handles its events there).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine/composer/avi_composer.h"
#include "engine/picture/isolated_call.h"
#include "job/run/recording_plan.h"
#include "job/run/recording_run.h"
#include "job/run/setting_positions.h"
#include "tests/engine/picture_test_support.h"
#include "tests/support/test_paths.h"

namespace moravel::run {
namespace {

using testing::media;

// Wants a stop from the first time it is asked after the first picture is in and the run
// has gone on to the next one: that is, while the next picture is being loaded.
class StopWhileLoadingSecond : public RecordingObserver {
 public:
  void pictureAdded(int done, int) override { added.push_back(done); }
  void waiting() override { ++waited; }
  bool stopRequested() override {
    if (added.empty()) return false;
    ++askedSinceFirst;
    return askedSinceFirst > 1;  // the first time is the run's own look before the next picture
  }
  std::vector<int> added;
  int askedSinceFirst = 0;
  int waited = 0;
};

TEST(ConversionStop, AStopDuringAMetafileConversionEndsTheRunAsStopped) {
  testing::ensureGuiApplication();
  // Every conversion takes 15 s, on a worker or on the run's thread: a stop that waited for
  // it would show.
  setIsolatedForTesting({15000, {}, {}});
  const std::string dir = testing::scratchDir("conversion_stop");
  for (const std::string metafile : {"libwmf/fjftest.wmf", "libemf2svg/emf/test-125.emf"}) {
    for (const auto& [threads, onTheFly] : {std::pair{1, true}, std::pair{2, true}, std::pair{2, false}}) {
      SCOPED_TRACE(metafile + ", " + std::to_string(threads) + " threads" + (onTheFly ? "" : ", scratch file"));
      RecordingPlan plan;
      plan.job.pictures = {media("pillow/bmp-bmpsuite/g/pal8.bmp"), media(metafile),
                           media("pillow/bmp-bmpsuite/g/rgb32.bmp")};
      plan.job.width = 320;
      plan.job.height = 240;
      plan.job.frameTimeMs = 250;
      plan.job.threads = threads;
      // Through the scratch file, nothing else asks about a stop while a picture is added.
      plan.job.onTheFly = onTheFly;
      plan.job.target = dir + "/stopped.avi";
      plan.pixelFormat = *pixelFormatWithBits(24);
      TAviComposer writer;
      std::vector<std::string> notes;
      configureWriter(writer, plan, notes);
      StopWhileLoadingSecond observer;
      RunResult result;
      const auto started = std::chrono::steady_clock::now();
      ASSERT_NO_THROW(result = runRecording(writer, plan.job, observer));
      EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10)) << "the stop waited for the conversion";
      EXPECT_TRUE(result.stopped);
      EXPECT_EQ(result.framesAdded, 1);
      EXPECT_EQ(observer.added, std::vector<int>{1});
      EXPECT_GE(observer.askedSinceFirst, 2) << "the conversion asked whether to stop";
      EXPECT_GE(observer.waited, 1) << "a window had its events handled meanwhile";
    }
  }
  setIsolatedForTesting({});
}

}  // namespace
}  // namespace moravel::run
