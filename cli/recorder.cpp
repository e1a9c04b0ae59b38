#include "cli/recorder.h"

#include <unistd.h>

#include <cstdio>
#include <exception>

#include "cli/progress_display.h"
#include "cli/stop_signal.h"
#include "engine/composer/avi_composer.h"
#include "job/project/project_file.h"
#include "job/run/input_check.h"
#include "job/run/partial_target.h"
#include "job/run/recording_plan.h"
#include "job/run/recording_run.h"
#include "job/run/setting_positions.h"

namespace moravel::cli {

namespace {

void say(const std::string& message) {
  std::string line = message;
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  std::fprintf(stderr, "moravel-record: %s\n", line.c_str());
}

run::RecordingPlan planFor(const CommandLine& line) {
  run::RecordingPlan plan;
  if (!line.project.empty()) {
    run::applyProject(plan, project::readProjectFile(line.project), line.project);
  } else {
    plan.job.pictures = line.pictures;
  }
  if (line.width) plan.job.width = *line.width;
  if (line.height) plan.job.height = *line.height;
  if (line.frameTimeMs) plan.job.frameTimeMs = *line.frameTimeMs;
  if (line.depth) plan.pixelFormat = run::pixelFormatWithBits(*line.depth).value_or(TPixelFormat::pfDevice);
  if (line.compressor) {
    plan.compressor = *line.compressor;
    plan.compressorPosition.reset();
  }
  if (line.quality) plan.quality = *line.quality;
  if (line.soundtrack) plan.job.soundtrack = *line.soundtrack;
  plan.job.stretch = !line.center;
  plan.job.onTheFly = !line.scratch;
  plan.job.target = line.output;
  return plan;
}

int listCompressors(TAviComposer& writer, const run::RecordingPlan& plan) {
  writer.Width = plan.job.width;
  writer.Height = plan.job.height;
  writer.setPixelFormat(plan.pixelFormat);
  std::vector<std::string> list;
  writer.ListCompressors(list);
  for (const std::string& entry : list) std::printf("%s\n", entry.c_str());
  return std::fflush(stdout) == 0 ? kDone : kFailed;
}

int recordPlan(TAviComposer& writer, run::RecordingPlan plan) {
  std::vector<std::string> notes;
  run::configureWriter(writer, plan, notes);
  for (const std::string& note : notes) say("note: " + note);
  run::checkInputFiles(plan.job);

  const std::string output = plan.job.target;
  run::PartialTarget target(output);
  plan.job.target = target.path();
  if (!plan.job.onTheFly) plan.job.scratchFile = run::scratchNameFor(output);

  ProgressDisplay progress(stderr, ::isatty(STDERR_FILENO) == 1, output);
  installStopHandlers();
  run::RunResult result;
  try {
    result = run::runRecording(writer, plan.job, progress);
  } catch (const run::RecordingError& e) {
    progress.finish();
    say(target.disguise(e.what()));
    return kFailed;
  }
  progress.finish();
  const std::string total = std::to_string(plan.job.pictures.size());
  if (!result.stopped) {
    target.commit();
    return kDone;
  }
  if (!result.targetWritten || result.framesAdded == 0) {
    say("stopped; \"" + output + "\" was not written");
    return kStopped;
  }
  target.commit();
  say("stopped; \"" + output + "\" holds the first " + std::to_string(result.framesAdded) + " of " + total +
      " pictures");
  return kStopped;
}

}  // namespace

int record(const CommandLine& line) {
  try {
    run::RecordingPlan plan = planFor(line);
    run::checkPlan(plan, !line.listCompressors);
    TAviComposer writer;
    if (line.listCompressors) return listCompressors(writer, plan);
    return recordPlan(writer, std::move(plan));
  } catch (const std::exception& e) {
    say(e.what());
    return kFailed;
  }
}

}  // namespace moravel::cli
