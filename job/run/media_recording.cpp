#include "job/run/media_recording.h"

#include <string>

#include "engine/base/engine_error.h"
#include "engine/container/media_writer.h"
#include "engine/picture/isolated_call.h"
#include "engine/render/frame_pipeline.h"

namespace moravel::run {

namespace {

MediaSettings settingsOf(const RecordingPlan& plan) {
  MediaSettings s;
  s.width = plan.job.width;
  s.height = plan.job.height;
  s.frameTimeMs = plan.job.frameTimeMs;
  s.videoCode = plan.compressor;
  s.quality = plan.quality;
  s.soundtrack = plan.job.soundtrack;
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
  const int total = static_cast<int>(job.pictures.size());
  std::optional<MediaWriter> writer;
  try {
    writer.emplace(kind, job.target, settingsOf(plan));
  } catch (const EngineError& e) {
    throw RecordingError(oneLine(e.what()));
  }
  observer.outputOpened();
  {
    // A stop also ends a metafile conversion under way: those run on this thread.
    const IsolatedStopCheck stopConversions([&observer] {
      observer.waiting();
      return observer.stopRequested();
    });
    // 32-bit frames: the encoders take them without repacking.
    FramePipeline pictures(job.pictures, FrameSettings{job.width, job.height, job.stretch, TPixelFormat::pf32bit},
                           job.threads > 1 ? job.threads : 0);
    for (int i = 0; i < total; ++i) {
      if (observer.stopRequested()) {
        result.stopped = true;
        break;
      }
      const std::string& path = job.pictures[static_cast<std::size_t>(i)];
      const std::string where = "Picture " + std::to_string(i + 1) + " of " + std::to_string(total);
      DrawnPicture drawn = pictures.next();
      if (drawn.loadFailure && observer.stopRequested()) {  // a conversion the stop ended
        result.stopped = true;
        break;
      }
      if (drawn.loadFailure) throw RecordingError(where + ": " + oneLine(messageOf(drawn.loadFailure)));
      if (drawn.drawFailure) throw RecordingError(where + " (\"" + path + "\"): " + oneLine(messageOf(drawn.drawFailure)));
      try {
        writer->addFrame(drawn.frame);
      } catch (const EngineError& e) {
        throw RecordingError(oneLine(e.what()));
      }
      pictures.recycle(std::move(drawn.frame));
      result.framesAdded = static_cast<int>(writer->framesWritten());
      observer.pictureAdded(i + 1, total);
    }
  }
  observer.writingOutput();
  try {
    // A stopped recording keeps only the pictures; its soundtrack would not match them.
    writer->finish(!result.stopped);
  } catch (const EngineError& e) {
    throw RecordingError(oneLine(e.what()));
  }
  result.framesAdded = static_cast<int>(writer->framesWritten());
  result.targetWritten = true;
  return result;
}

}  // namespace moravel::run
