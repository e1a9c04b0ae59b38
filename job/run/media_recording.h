// A recording into an MP4, WebM or Matroska file: the same pictures drawn ahead on every
// core as for AVI, handed in list order to the media writer.
#pragma once

#include "engine/container/container_kind.h"
#include "job/run/recording_plan.h"
#include "job/run/recording_run.h"

namespace moravel::run {

// Throws RecordingError when the plan's compressor, frame size or soundtrack cannot go into
// a file of kind (checked before anything is written).
void checkMediaPlan(const RecordingPlan& plan, const ContainerDescription& kind);

// Records plan.job into plan.job.target, a file of kind. Throws RecordingError naming the
// file and the reason; a stopped recording keeps the pictures so far, without the sound.
RunResult runMediaRecording(const RecordingPlan& plan, const ContainerDescription& kind, RecordingObserver& observer);

}  // namespace moravel::run
