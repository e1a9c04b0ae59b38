#include "job/run/target_recording.h"

#include "engine/composer/avi_composer.h"
#include "job/run/input_check.h"
#include "job/run/partial_target.h"

namespace moravel::run {

namespace {

// Puts the writer's filename back to the target when the recording ends, however it ends.
class TargetNameScope {
 public:
  TargetNameScope(TAviComposer& writer, std::string target) : writer_(writer), target_(std::move(target)) {}
  ~TargetNameScope() { writer_.filename = target_; }
  TargetNameScope(const TargetNameScope&) = delete;
  TargetNameScope& operator=(const TargetNameScope&) = delete;

 private:
  TAviComposer& writer_;
  std::string target_;
};

}  // namespace

RunResult recordToTarget(TAviComposer& writer, const RecordingPlan& plan, TargetObserver& observer,
                         std::vector<std::string>& notes) {
  const TargetNameScope name(writer, plan.job.target);
  checkPlan(plan);
  configureWriter(writer, plan, notes);
  checkInputFiles(plan.job);

  RecordingJob job = plan.job;
  PartialTarget target(job.target);
  job.target = target.path();
  if (!job.onTheFly && job.scratchFile.empty()) job.scratchFile = scratchNameFor(plan.job.target);
  observer.recordingInto(target.path());

  RunResult result;
  try {
    result = runRecording(writer, job, observer);
  } catch (const RecordingError& e) {
    throw RecordingError(target.disguise(e.what()));
  }
  if (result.targetWritten && (!result.stopped || result.framesAdded > 0)) {
    target.commit();
  } else {
    result.targetWritten = false;
  }
  return result;
}

}  // namespace moravel::run
