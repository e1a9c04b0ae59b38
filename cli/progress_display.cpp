/*
 * Turns the recording run's observer calls into one status line on the given stream that rewrites
 * itself in place. Every redraw goes through due, which allows one every 100 ms but always lets
 * the last count through, and through draw, which marks the line as started. finish ends that line
 * with a newline once, and the destructor calls it, so a bar left open is still closed. formatSize
 * and recordingSummary build the closing line.
 */
#include "cli/progress_display.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "cli/stop_signal.h"
#include "job/run/recording_pace.h"

namespace moravel::cli {

namespace {
constexpr int kBarWidth = 24;
}

std::string formatSize(std::uint64_t bytes) {
  if (bytes < 1000) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  const char* const units[] = {"kB", "MB", "GB", "TB"};
  double value = static_cast<double>(bytes) / 1000;
  std::size_t unit = 0;
  // Dividing until the value is below 999.95 keeps "1000.0 kB" from being printed: 999,960 bytes
  // gives 999.96, which moves on to 1.0 MB. Past the last unit the TB figure simply grows, and
  // 4,200,000 bytes ends as 4.2 MB.
  while (value >= 999.95 && unit + 1 < std::size(units)) {
    value /= 1000;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
  return text;
}

std::string recordingSummary(const std::string& target, int frames, std::int64_t frameTimeMs, std::uint64_t bytes) {
  return "\"" + target + "\": " + std::to_string(frames) + (frames == 1 ? " frame, " : " frames, ") +
         formatDuration(static_cast<double>(frames) * static_cast<double>(frameTimeMs) / 1000) + ", " +
         formatSize(bytes);
}

ProgressDisplay::ProgressDisplay(std::FILE* out, bool enabled, std::string target)
    : out_(out), enabled_(enabled), target_(std::move(target)), start_(std::chrono::steady_clock::now()) {}

ProgressDisplay::~ProgressDisplay() { finish(); }

bool ProgressDisplay::due(bool force) {
  const auto now = std::chrono::steady_clock::now();
  // The first draw, and the first after finish, is never held back, because drawn_ is false then.
  if (!force && drawn_ && now - lastDraw_ < std::chrono::milliseconds(100)) return false;
  lastDraw_ = now;
  return true;
}

void ProgressDisplay::draw(const std::string& line) {
  // Carriage return and "erase to end of line": the bar rewrites itself in place.
  std::fprintf(out_, "\r%s\033[K", line.c_str());
  std::fflush(out_);
  drawn_ = true;
}

void ProgressDisplay::pictureAdded(int done, int total) {
  if (!enabled_ || !due(done == total)) return;
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  const run::Pace pace = run::paceOf(done, total, elapsed);
  const double rate = pace.picturesPerSecond;
  // Multiplying in long long keeps large counts from overflowing before the division: 5 of 12
  // pictures fills 5 * 24 / 12 = 10 cells. With no pictures the bar is shown full.
  const int filled = total > 0 ? static_cast<int>(static_cast<long long>(done) * kBarWidth / total) : kBarWidth;
  char line[160];
  std::snprintf(line, sizeof line, "[%s%s] %d/%d pictures  %.1f pictures/s  %s left",
                std::string(static_cast<std::size_t>(filled), '#').c_str(),
                std::string(static_cast<std::size_t>(kBarWidth - filled), '-').c_str(), done, total, rate,
                pace.secondsLeft ? formatDuration(*pace.secondsLeft).c_str() : "?");
  draw(line);
}

void ProgressDisplay::writingOutput() {
  if (enabled_) draw("Writing " + target_ + " ...");
}

void ProgressDisplay::saveProgress(int frames, int total) {
  if (!enabled_ || !due(frames == total)) return;
  draw("Saving " + target_ + ": " + std::to_string(frames) + "/" + std::to_string(total) + " frames");
}

bool ProgressDisplay::stopRequested() { return cli::stopRequested(); }

void ProgressDisplay::summarize(const std::string& line) {
  if (!enabled_) return;
  draw(line);
  finish();
}

void ProgressDisplay::finish() {
  // The newline is written only when a line was drawn, and drawn_ is cleared, so calling this
  // again (as the destructor does after summarize) adds no empty line.
  if (enabled_ && drawn_) {
    std::fputs("\n", out_);
    std::fflush(out_);
  }
  drawn_ = false;
}

}  // namespace moravel::cli
