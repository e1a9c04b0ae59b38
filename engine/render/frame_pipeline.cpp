#include "engine/render/frame_pipeline.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "engine/picture/isolated_call.h"
#include "engine/picture/picture.h"

namespace moravel {

namespace {
// Frames waiting per worker: enough to keep every worker busy while the writer is slow on
// one frame, few enough that memory does not grow with the list.
constexpr std::size_t kFramesPerWorker = 2;
// Frames in flight may take this much memory at most: huge frames get fewer workers, down to
// one, so a thread count never multiplies a 256 MB frame.
constexpr std::size_t kInFlightBytes = std::size_t{256} << 20;

std::size_t frameBytes(const FrameSettings& s) {
  const int bits = bitsPerPixel(s.format) > 0 ? bitsPerPixel(s.format) : 32;
  return DibFrame::strideFor(std::max(s.width, 1), bits) * static_cast<std::size_t>(std::max(s.height, 1));
}
}  // namespace

FramePipeline::FramePipeline(std::vector<std::string> paths, FrameSettings settings, int workers)
    : paths_(std::move(paths)), settings_(settings) {
  const std::size_t affordable = std::max<std::size_t>(1, kInFlightBytes / frameBytes(settings_));
  std::size_t wanted = std::min(static_cast<std::size_t>(std::max(workers, 0)), paths_.size());
  wanted = std::min(wanted, std::max<std::size_t>(1, affordable / kFramesPerWorker));
  window_ = std::min(std::max<std::size_t>(1, kFramesPerWorker * wanted), affordable);
  slots_.resize(window_);
  workers_.reserve(wanted);  // a thread once started must never be lost to a failed growth
  for (std::size_t i = 0; i < wanted; ++i) {
    try {
      workers_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
      break;  // the system gives no more threads: those running (or the caller) do the rest
    }
  }
}

FramePipeline::~FramePipeline() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    cancelled_ = true;
  }
  changed_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

bool FramePipeline::startable() const {
  return nextToStart_ < paths_.size() && nextToStart_ < nextToTake_ + window_;
}

DibFrame FramePipeline::spareFrame() {
  if (spare_.empty()) return DibFrame();
  DibFrame frame = std::move(spare_.back());
  spare_.pop_back();
  return frame;
}

void FramePipeline::work() {
  FrameRenderer renderer;
  // A picture decoded in a child process (a metafile) ends at once when the pipeline does.
  const IsolatedStopCheck stop([this] { return cancelled_.load(); });
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return cancelled_ || startable() || nextToStart_ >= paths_.size(); });
    if (cancelled_ || nextToStart_ >= paths_.size()) return;
    const std::size_t index = nextToStart_++;
    renderer.adopt(spareFrame());
    lock.unlock();
    DrawnPicture drawn = draw(index, renderer);
    lock.lock();
    Slot& slot = slots_[index % window_];
    slot.picture = std::move(drawn);
    slot.ready = true;
    changed_.notify_all();
  }
}

DrawnPicture FramePipeline::draw(std::size_t index, FrameRenderer& renderer) const {
  DrawnPicture out;
  std::unique_ptr<Picture> picture;
  try {
    picture = Picture::load(paths_[index]);
  } catch (...) {
    out.loadFailure = std::current_exception();
    return out;
  }
  try {
    renderer.render(*picture, settings_.width, settings_.height, settings_.framing, settings_.format);
    out.frame = renderer.takeFrame();
  } catch (...) {
    out.drawFailure = std::current_exception();
  }
  return out;
}

DrawnPicture FramePipeline::next() { return *next(nullptr); }

std::optional<DrawnPicture> FramePipeline::next(const std::function<bool()>& stopWanted) {
  std::unique_lock<std::mutex> lock(mutex_);
  const std::size_t index = nextToTake_;
  if (index >= paths_.size()) throw std::logic_error("FramePipeline::next past the last picture");
  if (workers_.empty()) {
    callerRenderer_.adopt(spareFrame());
    lock.unlock();
    DrawnPicture drawn = draw(index, callerRenderer_);
    lock.lock();
    nextToStart_ = index + 1;
    nextToTake_ = index + 1;
    return drawn;
  }
  Slot& slot = slots_[index % window_];
  while (!slot.ready) {
    if (!stopWanted) {
      changed_.wait(lock, [&] { return slot.ready; });
      break;
    }
    if (changed_.wait_for(lock, std::chrono::milliseconds(50), [&] { return slot.ready; })) break;
    lock.unlock();
    const bool stop = stopWanted();
    lock.lock();
    if (stop) return std::nullopt;
  }
  return take(index);
}

DrawnPicture FramePipeline::take(std::size_t index) {
  Slot& slot = slots_[index % window_];
  DrawnPicture drawn = std::move(slot.picture);
  slot = Slot();
  nextToTake_ = index + 1;
  changed_.notify_all();
  return drawn;
}

void FramePipeline::recycle(DibFrame&& spent) {
  if (spent.imageSize() == 0) return;
  const std::lock_guard<std::mutex> lock(mutex_);
  if (spare_.size() < window_ + workers_.size()) spare_.push_back(std::move(spent));
}

}  // namespace moravel
