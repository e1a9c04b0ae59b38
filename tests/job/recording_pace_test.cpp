// The pace both programs show while recording: pictures per second and the time left.
#include <gtest/gtest.h>

#include "job/run/recording_pace.h"

namespace moravel::run {
namespace {

TEST(RecordingPace, RateAndTimeLeftFromThePicturesDone) {
  const struct {
    int done, total;
    double elapsed;
    double rate;
    std::optional<double> left;
  } rows[] = {
      {0, 10, 1.0, 0, std::nullopt},  // nothing done yet: no estimate
      {5, 10, 0.0, 0, std::nullopt},
      {5, 10, 2.0, 2.5, 2.0},
      {10, 10, 4.0, 2.5, 0.0},
      {12, 10, 4.0, 3.0, 0.0},  // more done than announced never gives a negative time
  };
  for (const auto& row : rows) {
    const Pace pace = paceOf(row.done, row.total, row.elapsed);
    EXPECT_DOUBLE_EQ(pace.picturesPerSecond, row.rate) << row.done << "/" << row.total;
    EXPECT_EQ(pace.secondsLeft, row.left) << row.done << "/" << row.total;
  }
}

TEST(RecordingPace, DurationsInMinutesOrHours) {
  const struct {
    double seconds;
    const char* shown;
  } rows[] = {{0, "0:00"}, {-3, "0:00"}, {59.4, "0:59"}, {65, "1:05"}, {3599.6, "1:00:00"}, {7384, "2:03:04"}};
  for (const auto& row : rows) EXPECT_EQ(formatDuration(row.seconds), row.shown) << row.seconds;
}

}  // namespace
}  // namespace moravel::run
