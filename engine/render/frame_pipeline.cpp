#include "engine/render/frame_pipeline.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <utility>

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
  inChildProcess_.reserve(paths_.size());
  for (const std::string& path : paths_) inChildProcess_.push_back(Picture::loadsInChildProcess(path));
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
  return nextToStart_ < paths_.size() && nextToStart_ < nextToTake_ + window_ &&
         !inChildProcess_[nextToStart_];
}

DibFrame FramePipeline::spareFrame() {
  if (spare_.empty()) return DibFrame();
  DibFrame frame = std::move(spare_.back());
  spare_.pop_back();
  return frame;
}

void FramePipeline::work() {
  FrameRenderer renderer;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // Parked: blocked on the condition and inside no library, which a metafile's fork waits for.
    ++parked_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return cancelled_ || startable() || nextToStart_ >= paths_.size(); });
    --parked_;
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

DrawnPicture FramePipeline::next() {
  std::unique_lock<std::mutex> lock(mutex_);
  const std::size_t index = nextToTake_;
  if (index >= paths_.size()) throw std::logic_error("FramePipeline::next past the last picture");
  if (workers_.empty() || inChildProcess_[index]) {
    // Drawn here. Workers never start this picture nor pass it; once every worker is parked
    // (not drawing, nor still starting up inside the thread library or the allocator), a
    // fork copies an idle process.
    changed_.wait(lock, [&] { return nextToStart_ == index && parked_ == workers_.size(); });
    callerRenderer_.adopt(spareFrame());
    lock.unlock();
    DrawnPicture drawn = draw(index, callerRenderer_);
    lock.lock();
    nextToStart_ = index + 1;
    nextToTake_ = index + 1;
    lock.unlock();
    changed_.notify_all();
    return drawn;
  }
  Slot& slot = slots_[index % window_];
  changed_.wait(lock, [&] { return slot.ready; });
  DrawnPicture drawn = std::move(slot.picture);
  slot = Slot();
  nextToTake_ = index + 1;
  lock.unlock();
  changed_.notify_all();
  return drawn;
}

void FramePipeline::recycle(DibFrame&& spent) {
  if (spent.imageSize() == 0) return;
  const std::lock_guard<std::mutex> lock(mutex_);
  if (spare_.size() < window_ + workers_.size()) spare_.push_back(std::move(spent));
}

}  // namespace moravel
