#include "job/run/target_recording.h"

#include "engine/composer/avi_composer.h"
#include "job/run/file_hold.h"
#include "job/run/input_check.h"
#include "job/run/leftover_files.h"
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

// Passes the run's events on, and keeps the files the writer makes locked from the moment
// they appear: the scratch file once the writer has created it, the temporary file again
// whenever the writer has made it anew (on the fly at the start, otherwise in the save step).
class HoldingObserver final : public RecordingObserver {
 public:
  HoldingObserver(TargetObserver& inner, PartialTarget& target, const RecordingJob& job)
      : inner_(inner), target_(target), job_(job) {}

  void outputOpened() override {
    if (job_.onTheFly) {
      target_.hold();
    } else {
      scratch_.hold(job_.scratchFile);
    }
    inner_.outputOpened();
  }
  void pictureAdded(int done, int total) override { inner_.pictureAdded(done, total); }
  void writingOutput() override { inner_.writingOutput(); }
  void saveProgress(int frames, int total) override {
    target_.hold();
    inner_.saveProgress(frames, total);
  }
  bool stopRequested() override { return inner_.stopRequested(); }
  void waiting() override { inner_.waiting(); }

 private:
  TargetObserver& inner_;
  PartialTarget& target_;
  const RecordingJob& job_;
  FileHold scratch_;
};

}  // namespace

RunResult recordToTarget(TAviComposer& writer, const RecordingPlan& plan, TargetObserver& observer,
                         std::vector<std::string>& notes) {
  const TargetNameScope name(writer, plan.job.target);
  checkPlan(plan);
  configureWriter(writer, plan, notes);
  checkInputFiles(plan.job);
  removeLeftovers(folderOf(plan.job.target));

  RecordingJob job = plan.job;
  PartialTarget target(job.target);
  job.target = target.path();
  if (!job.onTheFly && job.scratchFile.empty()) job.scratchFile = scratchNameFor(plan.job.target);
  observer.recordingInto(target.path());

  RunResult result;
  try {
    HoldingObserver holding(observer, target, job);
    result = runRecording(writer, job, holding);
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
