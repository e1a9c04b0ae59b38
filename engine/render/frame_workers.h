// A batch of frames drawn at once on several threads: each task draws one frame of its own,
// so the frames are the same whatever the number of threads.
#pragma once

#include <cstddef>
#include <functional>

namespace moravel {

class FrameWorkers {
 public:
  // threads >= 1; with 1 every task runs on the calling thread.
  explicit FrameWorkers(int threads) : threads_(threads < 1 ? 1 : threads) {}
  int threads() const { return threads_; }
  // Runs task(index, worker) for every index 0 .. count - 1, worker 0 .. threads() - 1 being
  // the thread it runs on (one task at a time each, so a worker's scratch memory is its
  // own). Returns when all have run; rethrows the first failure, after which no new task
  // starts. A thread the system refuses leaves its share to the others.
  void run(std::size_t count, const std::function<void(std::size_t index, int worker)>& task) const;

 private:
  int threads_;
};

}  // namespace moravel
