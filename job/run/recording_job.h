// What one recording run copies into the writer and feeds it: the pictures in frame order,
// the target, the frame size and time, the soundtrack and the two output switches. Pixel
// depth, compressor and quality are the writer's own settings and are not part of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/framing.h"
#include "engine/render/transition.h"

namespace moravel::run {

struct RecordingJob {
  std::vector<std::string> pictures;
  std::string target;
  std::int32_t width = 800;
  std::int32_t height = 600;
  std::int32_t frameTimeMs = 1000;
  std::string soundtrack;  // empty: no soundtrack
  Framing framing = Framing::Fit;  // a project without the setting records stretched
  // Between consecutive pictures; with one, the video has framesPerSecond frames a second,
  // each picture's share of pictures x frame time rounded to whole frames.
  Transition transition = Transition::None;
  std::int32_t transitionMs = 1000;
  std::int32_t framesPerSecond = 25;
  // The soundtrack's fade-in and fade-out in milliseconds; with either, the soundtrack ends
  // with the video, faded out on its last frame.
  // A slow zoom and pan over each picture (at framesPerSecond, like a transition).
  bool motion = false;
  std::int32_t fadeInMs = 0;
  std::int32_t fadeOutMs = 0;
  bool onTheFly = true;    // false: through the scratch file and the save step
  std::string scratchFile; // empty: the writer keeps its own
  // Threads that load and draw pictures ahead of the writer; 1 draws each picture in turn
  // on the run's own thread. The video is the same either way.
  int threads = 1;

  // True when the video has a frame rate of its own rather than one frame per picture.
  bool animated() const { return transition != Transition::None || motion; }
};

// The frame rates a job may have.
inline constexpr int kFrameRates[] = {24, 25, 30, 50, 60};

// The scratch file that goes with a target: its folder, then "Moravel", then its file name
// ("/out/clip.avi" gives "/out/Moravelclip.avi").
std::string scratchNameFor(const std::string& target);

// The folder that holds path ("." for a bare file name).
std::string folderOf(const std::string& path);

}  // namespace moravel::run
