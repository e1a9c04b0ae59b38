#include "job/run/motion_frames.h"

#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/picture/isolated_call.h"
#include "engine/render/frame_pipeline.h"
#include "engine/render/frame_schedule.h"
#include "engine/render/frame_workers.h"
#include "engine/render/motion.h"
#include "engine/render/transition.h"
#include "job/run/depth_adapter.h"

namespace moravel::run {

namespace {

using Source = std::shared_ptr<const DibFrame>;

// One frame to draw: picture `picture` at t along its path, and during a transition the next
// one at tNext, blended as step of steps.
struct FrameTask {
  std::size_t picture = 0;
  Source source;
  MotionPath path;
  double t = 0;
  Source next;
  MotionPath nextPath;
  double tNext = 0;
  int step = 0;
  int steps = 0;
  bool endsPicture = false;  // the picture's last frame: the observer hears of it once written
};

// Frames a batch holds per thread: the writer takes one batch while the next is drawn, so
// each thread stays busy, and frames of any size stay a handful.
constexpr std::size_t kBatchPerThread = 1;

}  // namespace

bool feedMotionFrames(const RecordingJob& job, TPixelFormat format, RecordingObserver& observer,
                      const PictureSink& sink, int& framesAdded) {
  const std::size_t total = job.pictures.size();
  if (total == 0) return false;
  const IsolatedStopCheck stopConversions([&observer] {
    observer.waiting();
    return observer.stopRequested();
  });
  const QSize sourceSize = motionSourceSize(job.width, job.height, job.framing);
  const int threads = job.threads > 1 ? job.threads : 1;
  // A picture's source serves dozens of frames: one thread loading ahead is plenty, and keeps
  // few sources and decodes of big photos in memory at once.
  FramePipeline pictures(job.pictures,
                         FrameSettings{sourceSize.width(), sourceSize.height(), job.framing, TPixelFormat::pf32bit},
                         job.threads > 1 ? 1 : 0);
  const std::int64_t transitionMs = job.transition == Transition::None ? 0 : job.transitionMs;
  const FrameSchedule schedule(total, job.frameTimeMs, job.framesPerSecond, transitionMs);
  // Picture i shows from frame first(i) (its transition in included) to first(i + 1) plus the
  // transition out; its path runs over exactly those frames.
  const auto first = [&](std::size_t i) {
    return i == 0 ? std::int64_t{0} : schedule.start(i) - schedule.transitionBefore(i - 1);
  };
  const auto shown = [&](std::size_t i) {
    const std::int64_t end = i + 1 < total ? first(i + 1) + schedule.transitionFrames(i) : schedule.frameCount();
    return std::max<std::int64_t>(1, end - first(i));
  };
  const auto along = [&](std::size_t i, std::int64_t frame) {
    return (static_cast<double>(frame - first(i)) + 0.5) / static_cast<double>(shown(i));
  };
  const auto where = [total](std::size_t i) {
    return "Picture " + std::to_string(i + 1) + " of " + std::to_string(total);
  };

  // The sources in use, loaded in list order as the frames reach them.
  std::map<std::size_t, Source> sources;
  std::size_t loaded = 0;
  const auto sourceOf = [&](std::size_t i) -> Source {
    while (loaded <= i) {
      DrawnPicture drawn = pictures.next();
      const std::size_t index = loaded++;
      if (drawn.loadFailure) {
        if (observer.stopRequested()) return nullptr;
        if (sink.cleanUp) sink.cleanUp();
        throw RecordingError(where(index) + ": " + oneLine(messageOf(drawn.loadFailure)));
      }
      if (drawn.drawFailure) sink.add(drawn, where(index), job.pictures[index]);  // throws, naming the picture
      sources[index] = std::make_shared<const DibFrame>(std::move(drawn.frame));
    }
    return sources.at(i);
  };

  // Every frame in order, as tasks.
  std::vector<FrameTask> tasks;
  std::size_t picture = 0;
  std::int64_t step = 0;  // within the picture: its transition in, then its own frames
  const std::int64_t frameCount = schedule.frameCount();
  std::int64_t frame = 0;
  const auto nextTask = [&](FrameTask& task) -> bool {
    for (;;) {
      if (picture >= total || frame >= frameCount) return false;
      const std::int64_t in = picture > 0 ? schedule.transitionFrames(picture - 1) : 0;
      const std::int64_t plain = schedule.plainFrames(picture);
      if (step < in) {
        const std::size_t before = picture - 1;
        task = FrameTask{};
        task.picture = picture;
        task.source = sourceOf(before);
        task.path = motionPath(before, sourceSize, job.framing);
        task.t = along(before, frame);
        task.next = sourceOf(picture);
        task.nextPath = motionPath(picture, sourceSize, job.framing);
        task.tNext = along(picture, frame);
        task.step = static_cast<int>(step);
        task.steps = static_cast<int>(in);
      } else if (step < in + plain) {
        task = FrameTask{};
        task.picture = picture;
        task.source = sourceOf(picture);
        task.path = motionPath(picture, sourceSize, job.framing);
        task.t = along(picture, frame);
      } else {
        ++picture;
        step = 0;
        // Sources no frame to come needs go.
        while (!sources.empty() && sources.begin()->first + 1 < picture) sources.erase(sources.begin());
        continue;
      }
      if (!task.source || (task.steps > 0 && !task.next)) return false;  // a stop ended a load
      ++step;
      ++frame;
      task.endsPicture = step == in + plain;
      return true;
    }
  };

  const FrameWorkers workers(threads);
  const std::size_t batchSize = threads > 1 ? kBatchPerThread * static_cast<std::size_t>(threads) : 1;
  // Two batches: one being drawn while the writer takes the other.
  std::vector<DrawnPicture> drawnFrames[2] = {std::vector<DrawnPicture>(batchSize), std::vector<DrawnPicture>(batchSize)};
  std::vector<FrameTask> batches[2];
  // Each thread's two frames for a transition's pictures.
  std::vector<DibFrame> scratch(2 * static_cast<std::size_t>(threads));
  const auto drawBatch = [&](int which) {
    std::vector<FrameTask>& batch = batches[which];
    std::vector<DrawnPicture>& out = drawnFrames[which];
    workers.run(batch.size(), [&](std::size_t k, int worker) {
      const FrameTask& task = batch[k];
      DibFrame& into = out[k].frame;
      if (task.steps == 0) {
        drawMotionFrame(*task.source, task.path, task.t, job.width, job.height, into);
        return;
      }
      DibFrame& a = scratch[2 * static_cast<std::size_t>(worker)];
      DibFrame& b = scratch[2 * static_cast<std::size_t>(worker) + 1];
      drawMotionFrame(*task.source, task.path, task.t, job.width, job.height, a);
      drawMotionFrame(*task.next, task.nextPath, task.tNext, job.width, job.height, b);
      drawTransition(job.transition, a, b, task.step, task.steps, into);
    });
  };
  const auto fillBatch = [&](int which) {
    std::vector<FrameTask>& batch = batches[which];
    batch.clear();
    FrameTask task;
    while (batch.size() < batchSize && nextTask(task)) batch.push_back(std::move(task));
    return !batch.empty();
  };

  DepthAdapter toWriter(format);
  int current = 0;
  if (!fillBatch(current)) return observer.stopRequested();
  try {
    drawBatch(current);
  } catch (const std::exception& e) {
    const std::size_t i = batches[current].front().picture;
    throw RecordingError(where(i) + " (\"" + job.pictures[i] + "\"): " + oneLine(e.what()));
  }
  for (;;) {
    const int other = 1 - current;
    const bool more = fillBatch(other);
    // The next batch is drawn while this one goes to the writer.
    std::future<void> drawing;
    if (more) drawing = std::async(std::launch::async, [&drawBatch, other] { drawBatch(other); });
    bool stopped = false;
    for (std::size_t k = 0; k < batches[current].size() && !stopped; ++k) {
      if (observer.stopRequested() || (sink.ended && sink.ended())) {
        stopped = true;
        break;
      }
      const FrameTask& task = batches[current][k];
      framesAdded = sink.add(toWriter(drawnFrames[current][k]), where(task.picture), job.pictures[task.picture]);
      if (task.endsPicture) observer.pictureAdded(static_cast<int>(task.picture + 1), static_cast<int>(total));
    }
    if (drawing.valid()) {
      try {
        drawing.get();
      } catch (const std::exception& e) {
        if (stopped) return true;
        const std::size_t i = batches[other].front().picture;
        throw RecordingError(where(i) + " (\"" + job.pictures[i] + "\"): " + oneLine(e.what()));
      }
    }
    if (stopped) return true;
    if (!more) return picture < total && frame < frameCount ? observer.stopRequested() : false;
    current = other;
  }
}

}  // namespace moravel::run
