// The recorder's progress bar on standard error: pictures done and total, pictures per
// second and the time left, redrawn at most ten times a second. Silent when standard error
// is not a terminal.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "job/run/recording_pace.h"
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
  // Replaces the bar with one closing line (when the bar is shown at all).
  void summarize(const std::string& line);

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

using run::formatDuration;

// "812 bytes", "4.2 MB", "1.3 GB" (decimal units).
std::string formatSize(std::uint64_t bytes);

// The line a finished recording ends with: "out.avi": 24 frames, 0:24, 4.2 MB.
std::string recordingSummary(const std::string& target, int frames, std::int64_t frameTimeMs, std::uint64_t bytes);

}  // namespace moravel::cli
