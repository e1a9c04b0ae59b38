/*
 * Records a job into a non-AVI container through MediaWriter. settingsOf turns a plan into writer
 * settings, and checkMediaPlan uses it to refuse bad settings before work starts.
 * runMediaRecording opens the writer, then feeds drawn pictures through a sink whose callbacks add
 * frames. It then finishes the file, turning each EngineError into a one-line RecordingError.
 */
#include "job/run/media_recording.h"

#include <string>

#include "engine/base/engine_error.h"
#include "engine/container/media_writer.h"

namespace moravel::run {

namespace {

MediaSettings settingsOf(const RecordingPlan& plan) {
  MediaSettings s;
  s.width = plan.job.width;
  s.height = plan.job.height;
  s.frameTimeMs = plan.job.frameTimeMs;
  // A frame rate is passed only for animated jobs; 0 otherwise.
  s.framesPerSecond = plan.job.animated() ? plan.job.framesPerSecond : 0;
  s.videoCode = plan.compressor;
  s.quality = plan.quality;
  s.soundtrack = plan.job.soundtrack;
  s.fades = audio::SoundFades{plan.job.fadeInMs, plan.job.fadeOutMs};
  return s;
}

}  // namespace

void checkMediaPlan(const RecordingPlan& plan, const ContainerDescription& kind) {
  if (const std::string problem = mediaSettingsProblem(kind, settingsOf(plan)); !problem.empty()) {
    throw RecordingError("Cannot write \"" + plan.job.target + "\": " + problem);
  }
}

RunResult runMediaRecording(const RecordingPlan& plan, const ContainerDescription& kind, RecordingObserver& observer) {
  const RecordingJob& job = plan.job;
  RunResult result;
  // Held in an optional so that a constructor failure can be rethrown as a RecordingError, while
  // the sink lambdas still reach the writer by reference.
  std::optional<MediaWriter> writer;
  try {
    writer.emplace(kind, job.target, settingsOf(plan));
  } catch (const EngineError& e) {
    throw RecordingError(oneLine(e.what()));
  }
  // The observer hears of the output only after the writer opened it.
  observer.outputOpened();
  PictureSink sink;
  sink.add = [&writer](const DrawnPicture& drawn, const std::string& where, const std::string& path) {
    // A picture that failed to draw stops the run, naming its place and path.
    if (drawn.drawFailure) throw RecordingError(where + " (\"" + path + "\"): " + oneLine(messageOf(drawn.drawFailure)));
    try {
      writer->addFrame(drawn.frame);
    } catch (const EngineError& e) {
      throw RecordingError(oneLine(e.what()));
    }
    // Returns the writer's running frame count.
    return static_cast<int>(writer->framesWritten());
  };
  // The encoder makes a repeated picture cost next to nothing.
  sink.repeat = [&writer](const DibFrame& same) {
    try {
      writer->addFrame(same);
    } catch (const EngineError& e) {
      throw RecordingError(oneLine(e.what()));
    }
    return static_cast<int>(writer->framesWritten());
  };
  // 32-bit frames: the encoders take them without repacking.
  result.stopped = feedPictures(job, TPixelFormat::pf32bit, observer, sink, result.framesAdded);
  observer.writingOutput();
  try {
    // A stopped recording keeps only the pictures; its soundtrack would not match them.
    writer->finish(!result.stopped);
  } catch (const EngineError& e) {
    throw RecordingError(oneLine(e.what()));
  }
  // The writer's own count replaces the one feedPictures kept.
  result.framesAdded = static_cast<int>(writer->framesWritten());
  result.targetWritten = true;
  return result;
}

}  // namespace moravel::run
