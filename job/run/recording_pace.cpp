/*
 * Turns a count of finished pictures and the time spent into a rate and the time left, and writes
 * seconds as a clock reading.
 */
#include "job/run/recording_pace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace moravel::run {

Pace paceOf(int done, int total, double elapsedSeconds) {
  Pace pace;
  // With nothing done or no time passed, the rate stays zero and secondsLeft stays empty, so
  // nothing divides by zero.
  if (done <= 0 || elapsedSeconds <= 0) return pace;
  pace.picturesPerSecond = done / elapsedSeconds;
  pace.secondsLeft = std::max(0, total - done) / pace.picturesPerSecond;
  return pace;
}

std::string formatDuration(double seconds) {
  const long total = std::lround(std::max(0.0, seconds));
  char text[32];
  if (total >= 3600) {
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
  } else {
    std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
  }
  return text;
}

}  // namespace moravel::run
