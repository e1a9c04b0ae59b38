// The recorder's progress bar on standard error: pictures done and total, pictures per
// second and the time left, redrawn at most ten times a second. Silent when standard error
// is not a terminal.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

#include "job/run/target_recording.h"

namespace moravel::cli {

class ProgressDisplay : public run::TargetObserver {
 public:
  ProgressDisplay(std::FILE* out, bool enabled, std::string target);
  ~ProgressDisplay() override;

  void pictureAdded(int done, int total) override;
  void writingOutput() override;
  void saveProgress(int frames, int total) override;
  bool stopRequested() override;
  // Ends the bar's line, so that messages start on a line of their own.
  void finish();

 private:
  void draw(const std::string& line);
  bool due(bool force);

  std::FILE* out_;
  bool enabled_;
  std::string target_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastDraw_;
};

// "1:05" or "2:03:04".
std::string formatDuration(double seconds);

}  // namespace moravel::cli
