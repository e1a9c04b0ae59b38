// A complete recording as a batch caller describes it: the run's job plus the writer's own
// settings (pixel depth, compressor, quality), filled from defaults, a project file and
// explicit choices, checked, and handed to a writer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/frame/pixel_format.h"
#include "job/project/project_file.h"
#include "job/run/recording_job.h"

namespace moravel {
class TAviComposer;
}

namespace moravel::run {

// Bounds of what a plan may ask for.
struct PlanLimits {
  std::int32_t maxFrameSide = 8192;            // width and height, pixels
  std::int32_t maxFrameTimeMs = 24 * 3600 * 1000;  // one day per picture
};

struct RecordingPlan {
  RecordingJob job;
  TPixelFormat pixelFormat = TPixelFormat::pf24bit;
  std::string compressor;                          // four-character code, empty for none
  std::optional<std::int32_t> compressorPosition;  // from a project; used when compressor is empty
  std::int32_t quality = 5000;
};

// Takes over what the project sets: pictures, frame size and time, pixel depth, quality,
// compressor position and soundtrack. Values the project lacks (or holds in a form that
// cannot be read) keep the plan's; a depth position outside the list keeps the plan's
// depth; a quality position outside the list means the best quality, as in the settings
// page. Throws RecordingError naming the project when its frame time is not a whole number.
void applyProject(RecordingPlan& plan, const project::ProjectFile& project, const std::string& projectPath);

// Throws RecordingError when a value is out of bounds or, when pictures are required, the
// plan has none.
void checkPlan(const RecordingPlan& plan, bool requirePictures = true, const PlanLimits& limits = {});

// Hands size, pixel depth, quality and compressor to the writer. A compressor position is
// resolved against the writer's list for that frame format; notes receives a line when the
// position lies beyond the list, so that no compressor is used. Throws RecordingError when
// the writer refuses the compressor.
void configureWriter(TAviComposer& writer, const RecordingPlan& plan, std::vector<std::string>& notes);

}  // namespace moravel::run
