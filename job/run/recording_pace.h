// How fast a recording goes and how long it still takes, as both programs show it while they
// record: pictures per second since the start, and the time left at that pace.
#pragma once

#include <optional>
#include <string>

namespace moravel::run {

struct Pace {
  double picturesPerSecond = 0;
  std::optional<double> secondsLeft;  // nothing until a picture is done
};

// The pace after done of total pictures in elapsedSeconds.
Pace paceOf(int done, int total, double elapsedSeconds);

// "1:05" or "2:03:04".
std::string formatDuration(double seconds);

}  // namespace moravel::run
