#include "job/run/target_recording.h"

#include <filesystem>
#include <optional>

#include "engine/composer/avi_composer.h"
#include "engine/container/container_kind.h"
#include "job/run/input_check.h"
#include "job/run/leftover_files.h"
#include "job/run/media_recording.h"
#include "job/run/partial_target.h"

namespace moravel::run {

namespace {

// Puts the writer's filename and scratch name back when the recording ends, however it ends.
class WriterNamesScope {
 public:
  explicit WriterNamesScope(TAviComposer& writer, std::string target)
      : writer_(writer), target_(std::move(target)), scratch_(writer.ScratchFileName) {}
  ~WriterNamesScope() {
    writer_.filename = target_;
    writer_.ScratchFileName = scratch_;
  }
  WriterNamesScope(const WriterNamesScope&) = delete;
  WriterNamesScope& operator=(const WriterNamesScope&) = delete;

 private:
  TAviComposer& writer_;
  std::string target_;
  std::string scratch_;
};

}  // namespace

RunResult recordToTarget(TAviComposer& writer, const RecordingPlan& given, TargetObserver& observer,
                         std::vector<std::string>& notes) {
  const WriterNamesScope names(writer, given.job.target);
  checkPlan(given);
  // The target's extension chooses the kind of file; a name that names none is refused
  // rather than written as something it does not say. A compressor position counts in the
  // list of that kind.
  const ContainerDescription* kind = containerForFile(given.job.target);
  RecordingPlan plan = given;
  if (kind != nullptr) plan.container = kind->kind;
  const bool avi = kind != nullptr && kind->kind == ContainerKind::Avi;
  if (avi) {
    configureWriter(writer, plan, notes);
  } else if (kind != nullptr) {
    resolveCompressorPosition(plan, notes);
    checkMediaPlan(plan, *kind);
  }
  checkInputFiles(plan.job);
  if (kind == nullptr) {
    throw RecordingError("Cannot write \"" + plan.job.target + "\": the file name must end in one of " +
                         containerExtensionList());
  }
  const std::string folder = folderOf(plan.job.target);
  removeLeftovers(folder);

  PartialTarget target(plan.job.target);
  if (!avi) {
    RecordingPlan media = plan;
    media.job.target = target.path();
    observer.recordingInto(target.path());
    RunResult result;
    try {
      result = runMediaRecording(media, *kind, observer);
    } catch (const RecordingError& e) {
      throw RecordingError(target.disguise(e.what()));
    }
    target.commit();
    return result;
  }

  RecordingJob job = plan.job;
  job.target = target.path();
  // The scratch file goes beside the target, or into the folder a given scratch name names,
  // always under a new name of its own.
  std::optional<TemporaryFile> scratch;
  if (!job.onTheFly) {
    const std::string scratchFolder = job.scratchFile.empty() ? folder : folderOf(job.scratchFile);
    if (scratchFolder != folder) removeLeftovers(scratchFolder);
    scratch.emplace(scratchFolder, std::filesystem::path(plan.job.target).filename().string(),
                    TemporaryRole::Scratch, plan.job.target);
    job.scratchFile = scratch->path();
  }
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
