#include "job/run/recording_run.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>

#include "engine/base/regular_file.h"
#include "engine/composer/avi_composer.h"
#include "engine/picture/isolated_call.h"
#include "engine/render/frame_conversion.h"
#include "engine/render/frame_pipeline.h"
#include "engine/render/frame_schedule.h"
#include "job/run/depth_adapter.h"
#include "job/run/motion_frames.h"

namespace moravel::run {

namespace {


std::string quoted(const std::string& path) { return "\"" + path + "\""; }


// A write the disk refused (full, over quota, failing): the target and the system's reason,
// whatever step of the writer met it. Nothing when no write failed or the reason is unknown.
std::optional<std::string> writeFailureText(const TAviComposer& writer, const std::string& target) {
  const std::optional<WriteFailure>& failure = writer.writeFailure();
  if (!failure || failure->errorNumber == 0) return std::nullopt;
  std::string text = "Cannot write " + quoted(target) + ": " + std::system_category().message(failure->errorNumber);
  // A scratch file elsewhere may sit on another disk than the target: say which one failed.
  if (failure->file != target && folderOf(failure->file) != folderOf(target)) {
    text += " (scratch file " + quoted(failure->file) + ")";
  }
  return text;
}

// A writer failure about the file as a whole: name the target unless the message does.
[[noreturn]] void failTarget(const TAviComposer& writer, const std::string& target, const std::exception& e) {
  if (const auto written = writeFailureText(writer, target)) throw RecordingError(*written);
  const std::string message = oneLine(e.what());
  if (message.find(target) != std::string::npos) throw RecordingError(message);
  throw RecordingError("Cannot write " + quoted(target) + ": " + message);
}

// Restores the writer's own progress handler when the run ends.
class ProgressHandlerScope {
 public:
  ProgressHandlerScope(TAviComposer& writer, TProgressEvent handler)
      : writer_(writer), saved_(std::exchange(writer.OnProgress, std::move(handler))) {}
  ~ProgressHandlerScope() { writer_.OnProgress = std::move(saved_); }
  ProgressHandlerScope(const ProgressHandlerScope&) = delete;
  ProgressHandlerScope& operator=(const ProgressHandlerScope&) = delete;

 private:
  TAviComposer& writer_;
  TProgressEvent saved_;
};

// After a failure: end the job and close the file so that the writer is idle again and the
// target holds the frames written so far.
void closeAfterFailure(TAviComposer& writer) {
  try {
    if (writer.initialized()) writer.EndVideo();
    writer.setWavFileName("");
    writer.WriteOutput();
  } catch (const std::exception&) {
    // The first failure is the one to report.
  }
}

// feedPictures for a job with a frame rate of its own: each picture's plain frames (the
// first added, the rest repeats), and between pictures the transition's frames.
bool feedFrames(const RecordingJob& job, TPixelFormat format, RecordingObserver& observer, const PictureSink& sink,
                int& framesAdded) {
  const int total = static_cast<int>(job.pictures.size());
  const IsolatedStopCheck stopConversions([&observer] {
    observer.waiting();
    return observer.stopRequested();
  });
  DepthAdapter toWriter(format);
  FramePipeline pictures(job.pictures, FrameSettings{job.width, job.height, job.framing, toWriter.drawingFormat(format)},
                         job.threads > 1 ? job.threads : 0);
  const FrameSchedule schedule(job.pictures.size(), job.frameTimeMs, job.framesPerSecond, job.transitionMs);
  DrawnPicture before;  // the picture before, while its transition to the next is due
  DrawnPicture blended;
  for (int i = 0; i < total; ++i) {
    if (observer.stopRequested() || (sink.ended && sink.ended())) return true;
    const std::size_t index = static_cast<std::size_t>(i);
    const std::string& path = job.pictures[index];
    const std::string where = "Picture " + std::to_string(i + 1) + " of " + std::to_string(total);
    DrawnPicture drawn = pictures.next();
    if (drawn.loadFailure && observer.stopRequested()) return true;
    if (drawn.loadFailure) {
      if (sink.cleanUp) sink.cleanUp();
      throw RecordingError(where + ": " + oneLine(messageOf(drawn.loadFailure)));
    }
    if (drawn.drawFailure) sink.add(drawn, where, path);  // throws, naming the picture
    if (i > 0) {
      const std::int64_t steps = schedule.transitionFrames(index - 1);
      for (std::int64_t step = 0; step < steps; ++step) {
        if (observer.stopRequested() || (sink.ended && sink.ended())) return true;
        try {
          drawTransition(job.transition, before.frame, drawn.frame, static_cast<int>(step), static_cast<int>(steps),
                         blended.frame);
        } catch (const std::exception& e) {
          throw RecordingError(where + " (\"" + path + "\"): " + oneLine(e.what()));
        }
        framesAdded = sink.add(toWriter(blended), where, path);
      }
      pictures.recycle(std::move(before.frame));
    }
    const std::int64_t plain = schedule.plainFrames(index);
    if (plain > 0) {
      const DrawnPicture& shown = toWriter(drawn);
      framesAdded = sink.add(shown, where, path);
      for (std::int64_t k = 1; k < plain; ++k) {
        if (observer.stopRequested() || (sink.ended && sink.ended())) return true;
        // The video's last frame is whole: players and demuxers end the stream with the last
        // frame that has data.
        if (i + 1 == total && k + 1 == plain) {
          framesAdded = sink.add(shown, where, path);
        } else {
          framesAdded = sink.repeat(shown.frame);
        }
      }
    }
    before = std::move(drawn);
    observer.pictureAdded(i + 1, total);
  }
  return false;
}

}  // namespace

std::string oneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

std::string messageOf(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

std::string folderOf(const std::string& path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  return folder.empty() ? "." : folder;
}

std::string scratchNameFor(const std::string& target) {
  const std::size_t slash = target.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  return target.substr(0, nameStart) + "Moravel" + target.substr(nameStart);
}

bool feedPictures(const RecordingJob& job, TPixelFormat format, RecordingObserver& observer, const PictureSink& sink,
                  int& framesAdded) {
  if (job.motion) return feedMotionFrames(job, format, observer, sink, framesAdded);
  if (job.animated()) return feedFrames(job, format, observer, sink, framesAdded);
  const int total = static_cast<int>(job.pictures.size());
  // Asked while a picture is awaited: a window handles its events meanwhile, and a stop ends
  // the wait (and a decoder in a child process under way on this thread, without workers).
  const auto stopWanted = [&observer] {
    observer.waiting();
    return observer.stopRequested();
  };
  const IsolatedStopCheck stopConversions(stopWanted);
  // Workers draw the pictures ahead; the sink is fed here, in list order, only.
  FramePipeline pictures(job.pictures, FrameSettings{job.width, job.height, job.framing, format},
                         job.threads > 1 ? job.threads : 0);
  for (int i = 0; i < total; ++i) {
    if (observer.stopRequested() || (sink.ended && sink.ended())) return true;
    const std::string& path = job.pictures[static_cast<std::size_t>(i)];
    const std::string where = "Picture " + std::to_string(i + 1) + " of " + std::to_string(total);
    std::optional<DrawnPicture> next = pictures.next(stopWanted);
    if (!next) return true;
    DrawnPicture& drawn = *next;
    if (drawn.loadFailure && observer.stopRequested()) return true;  // a conversion the stop ended
    if (drawn.loadFailure) {
      if (sink.cleanUp) sink.cleanUp();
      throw RecordingError(where + ": " + oneLine(messageOf(drawn.loadFailure)));
    }
    framesAdded = sink.add(drawn, where, path);
    pictures.recycle(std::move(drawn.frame));
    observer.pictureAdded(i + 1, total);
  }
  return false;
}

RunResult runRecording(TAviComposer& writer, const RecordingJob& job, RecordingObserver& observer) {
  RunResult result;
  enum class Phase { Adding, Saving } phase = Phase::Adding;
  bool stopBeforeSave = false;

  // The handler the writer had before the run still hears of the frames added.
  const TProgressEvent outer = writer.OnProgress;
  const ProgressHandlerScope handler(writer, [&](TAviComposer& sender, std::int32_t frameCount, bool& abort) {
    if (phase == Phase::Adding) {
      if (outer) outer(sender, frameCount, abort);
      // On the fly the writer's abort ends the adding at once; in the scratch-file mode the
      // frames so far still have to be saved, so the run only stops feeding it.
      if (job.onTheFly && observer.stopRequested()) abort = true;
      return;
    }
    observer.saveProgress(frameCount, result.framesAdded);
    if (!stopBeforeSave && observer.stopRequested()) abort = true;
  });

  writer.Width = job.width;
  writer.Height = job.height;
  writer.FrameTime = job.frameTimeMs;
  writer.FramesPerSecond = job.animated() ? job.framesPerSecond : 0;
  writer.SoundFades = audio::SoundFades{job.fadeInMs, job.fadeOutMs};
  try {
    writer.setWavFileName(job.soundtrack);
  } catch (const std::exception& e) {
    throw RecordingError("Soundtrack " + quoted(job.soundtrack) + ": " + oneLine(e.what()));
  }
  writer.Stretch = job.framing != Framing::Center;
  writer.OnTheFlyMode = job.onTheFly;
  writer.filename = job.target;
  if (!job.scratchFile.empty()) writer.ScratchFileName = job.scratchFile;

  try {
    writer.BeginVideo();
  } catch (const std::exception& e) {
    closeAfterFailure(writer);
    failTarget(writer, job.target, e);
  }
  observer.outputOpened();

  PictureSink sink;
  sink.ended = [&writer] { return writer.aborted(); };
  sink.cleanUp = [&writer] { closeAfterFailure(writer); };
  sink.add = [&](const DrawnPicture& drawn, const std::string& where, const std::string& path) {
    try {
      if (drawn.drawFailure) std::rethrow_exception(drawn.drawFailure);
      writer.AddBitmapFrame(drawn.frame, true);
    } catch (const std::exception& e) {
      // A full disk is no fault of the picture being added when it struck.
      const std::optional<std::string> written = writeFailureText(writer, job.target);
      closeAfterFailure(writer);
      if (written) throw RecordingError(*written);
      throw RecordingError(where + " (" + quoted(path) + "): " + oneLine(e.what()));
    }
    return static_cast<int>(writer.framesWritten());
  };
  sink.repeat = [&](const DibFrame& same) {
    try {
      // Through the scratch file the save step reads every frame back whole.
      if (job.onTheFly) {
        writer.AddRepeatFrame();
      } else {
        writer.AddBitmapFrame(same, true);
      }
    } catch (const std::exception& e) {
      const std::optional<std::string> written = writeFailureText(writer, job.target);
      closeAfterFailure(writer);
      if (written) throw RecordingError(*written);
      throw RecordingError("Cannot write " + quoted(job.target) + ": " + oneLine(e.what()));
    }
    return static_cast<int>(writer.framesWritten());
  };
  result.stopped = feedPictures(job, writer.pixelFormat(), observer, sink, result.framesAdded);
  result.framesAdded = writer.framesWritten();
  if (writer.aborted()) result.stopped = true;

  writer.EndVideo();
  observer.writingOutput();
  stopBeforeSave = result.stopped;
  // A stopped recording keeps only the frames; its soundtrack would not match them.
  if (result.stopped && !writer.aborted()) writer.setWavFileName("");
  phase = Phase::Saving;
  try {
    writer.WriteOutput();
  } catch (const std::exception& e) {
    closeAfterFailure(writer);
    // A soundtrack that went away or was swapped for something else since the check is
    // its own fault, not the target's.
    if (!job.soundtrack.empty()) {
      if (const RegularFile sound = openRegularFile(job.soundtrack); sound.fd.get() < 0) {
        throw RecordingError("Soundtrack " + quoted(job.soundtrack) + ": " + sound.reason());
      }
    }
    failTarget(writer, job.target, e);
  }
  if (!job.onTheFly && !stopBeforeSave && writer.aborted()) {
    result.stopped = true;
    result.targetWritten = false;
  }
  return result;
}

}  // namespace moravel::run
