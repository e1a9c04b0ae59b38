// The job: what both programs record, the run's part plus the writer's own settings (pixel
// depth, compressor, quality). A new job holds the defaults both programs start from; a
// project file and explicit choices fill it, it is checked and handed to a writer. The window
// keeps one of these as its whole job; its pages show and edit it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/container/container_kind.h"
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
  std::int32_t maxQuality = 10000;
};

struct RecordingPlan {
  RecordingJob job;  // a new job: 800 x 600, 1000 ms per picture
  TPixelFormat pixelFormat = TPixelFormat::pf32bit;
  std::string compressor;                          // four-character code, empty for none
  std::optional<std::int32_t> compressorPosition;  // from a project; used when compressor is empty
  std::int32_t quality = 9000;                     // "very high", the second entry of the list
  ContainerKind container = ContainerKind::Avi;    // kind of video file; the compressor list is its own
};

// Takes over what the project sets: pictures, frame size and time, pixel depth, quality,
// compressor position, soundtrack, kind of video file (AVI when the project names none or
// one we do not know) and framing (stretch when the project names none or one we do not
// know, as projects made before it was a choice recorded). Values the project lacks (or holds in a form that
// cannot be read) keep the plan's; a depth position outside the list keeps the plan's
// depth; a quality position outside the list means the best quality, as in the settings
// page. Throws RecordingError naming the project when its frame time is not a whole number.
void applyProject(RecordingPlan& plan, const project::ProjectFile& project, const std::string& projectPath);

// The project that applyProject turns back into plan's pictures and settings: positions of
// the depth, quality and compressor lists (the compressor's in the list for the plan's kind
// of file, frame size and depth; -1 for a value a list lacks), the frame time as a number,
// the kind of file when it is not AVI, the framing by its name.
project::ProjectFile projectOf(const RecordingPlan& plan);

// What a job was when it was last saved or opened, in the terms a project keeps of it. The
// job counts as changed while the project it would make differs, so an edit that is undone
// counts as none and what a project does not keep (the target) never counts.
class SavedJob {
 public:
  explicit SavedJob(const RecordingPlan& plan) : saved_(projectOf(plan)) {}
  // The job as it is now becomes the saved one.
  void mark(const RecordingPlan& plan) { saved_ = projectOf(plan); }
  bool changed(const RecordingPlan& plan) const { return projectOf(plan) != saved_; }

 private:
  project::ProjectFile saved_;
};

// Turns a compressor position taken from a project into the code at that position of the
// list for the plan's kind of file, frame size and depth (none: no compressor, or the kind's
// default). notes receives a line when
// the position lies beyond the list.
void resolveCompressorPosition(RecordingPlan& plan, std::vector<std::string>& notes);

// Throws RecordingError when a value is out of bounds or, when pictures are required, the
// plan has none.
void checkPlan(const RecordingPlan& plan, bool requirePictures = true, const PlanLimits& limits = {});

// Makes the plan record a file of kind container; a compressor the new kind's list lacks,
// or none, gives way to the list's first entry.
void switchContainer(RecordingPlan& plan, ContainerKind container);

// Hands size, pixel depth, quality and compressor to the writer, a compressor position
// resolved as resolveCompressorPosition does. Throws RecordingError when
// the writer refuses the compressor.
void configureWriter(TAviComposer& writer, const RecordingPlan& plan, std::vector<std::string>& notes);

}  // namespace moravel::run
