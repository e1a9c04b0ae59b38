// Pictures loaded and drawn into frame bitmaps ahead of the writer, on worker threads, and
// handed out strictly in list order. The frames are the same, byte for byte, as drawing
// the pictures one after another on one thread: each picture is drawn on its own, and a
// frame depends on nothing but its picture and the frame settings.
//
// The workers touch nothing but their own pictures and frames: the caller alone talks to
// the writer and to the user. At most `window` pictures are in flight at once (started
// and not yet taken), so memory stays flat however long the list is.
#pragma once

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/frame/dib_frame.h"
#include "engine/frame/pixel_format.h"
#include "engine/render/picture_frame.h"

namespace moravel {

struct FrameSettings {
  int width = 0;
  int height = 0;
  Framing framing = Framing::Stretch;
  TPixelFormat format = TPixelFormat::pf24bit;
};

// What became of one picture: its frame, or why there is none.
struct DrawnPicture {
  DibFrame frame;
  std::exception_ptr loadFailure;  // the file could not be loaded as a picture
  std::exception_ptr drawFailure;  // it loaded, but drawing it into the frame failed
};

class FramePipeline {
 public:
  // workers 0 draws every picture on the caller's thread when it is asked for. Fewer
  // workers than asked may start: never more than there are pictures, than the system
  // gives, or than frames of this size fit in the memory kept for frames in flight. The
  // pictures are drawn all the same.
  FramePipeline(std::vector<std::string> paths, FrameSettings settings, int workers);
  // Lets the workers finish the picture each is drawing and joins them; pictures not
  // started are never loaded.
  ~FramePipeline();
  FramePipeline(const FramePipeline&) = delete;
  FramePipeline& operator=(const FramePipeline&) = delete;

  int workerCount() const { return static_cast<int>(workers_.size()); }
  // The next picture of the list, waiting for it when it is not drawn yet. Call at most
  // once per picture.
  DrawnPicture next();
  // The same, asking stopWanted about every 50 ms while it waits for a worker (a window
  // handles its events there); nothing once it returned true. Without workers the picture
  // is drawn on this thread, and an IsolatedStopCheck of the caller's ends a slow decoder.
  std::optional<DrawnPicture> next(const std::function<bool()>& stopWanted);
  // Gives a frame that has been written back, so that a later picture reuses its memory.
  void recycle(DibFrame&& spent);

 private:
  struct Slot {
    bool ready = false;
    DrawnPicture picture;
  };

  void work();
  DrawnPicture draw(std::size_t index, FrameRenderer& renderer) const;
  // Under the lock: may a worker start the picture nextToStart_ now?
  bool startable() const;
  DrawnPicture take(std::size_t index);  // under the lock, once its slot is ready
  DibFrame spareFrame();  // under the lock

  const std::vector<std::string> paths_;
  const FrameSettings settings_;
  std::size_t window_ = 1;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Slot> slots_;           // picture i waits in slots_[i % window_]
  std::vector<DibFrame> spare_;       // written frames, for reuse
  std::size_t nextToStart_ = 0;
  std::size_t nextToTake_ = 0;
  // Set under the lock; read without it by the workers' decoders, which it ends.
  std::atomic<bool> cancelled_{false};
  FrameRenderer callerRenderer_;      // for pictures drawn on the caller's thread
  std::vector<std::thread> workers_;
};

}  // namespace moravel
