// One complete recording as both programs make it: the writer configured from the plan,
// every input checked before the first frame, the video written beside the target under a
// temporary name and put in place only when it is complete (or stopped with frames in it),
// so a failed recording never costs a file the target's name already held.
#pragma once

#include <string>
#include <vector>

#include "job/run/recording_plan.h"
#include "job/run/recording_run.h"

namespace moravel::run {

// Receives, besides the run's progress, the temporary file the video goes into while it is
// recorded (so that a program that ends abruptly can remove it).
class TargetObserver : public RecordingObserver {
 public:
  virtual void recordingInto(const std::string& temporaryPath) { (void)temporaryPath; }
};

// Records plan. notes receives remarks that do not stop the recording. Throws
// RecordingError naming the target (never the temporary file), a picture or the soundtrack;
// the writer is left idle with its filename set to the target.
RunResult recordToTarget(TAviComposer& writer, const RecordingPlan& plan, TargetObserver& observer,
                         std::vector<std::string>& notes);

}  // namespace moravel::run
