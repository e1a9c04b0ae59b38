/*
 * Runs a batch of indexed tasks on the calling thread plus up to threads - 1 helpers. Each thread
 * claims the next index from a shared atomic counter, so faster threads simply take more. The
 * first exception is kept and rethrown only after every helper has joined.
 */
#include "engine/render/frame_workers.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace moravel {

void FrameWorkers::run(std::size_t count, const std::function<void(std::size_t index, int worker)>& task) const {
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::mutex failureMutex;
  std::exception_ptr failure;
  const auto work = [&](int worker) {
    for (;;) {
      const std::size_t index = next.fetch_add(1);
      // fetch_add hands each index out once. After a failure, threads still claim indexes but run
      // nothing more, while tasks already running finish.
      if (index >= count || failed) return;
      try {
        task(index, worker);
      } catch (...) {
        const std::lock_guard<std::mutex> lock(failureMutex);
        // Only the first failure is kept. Later ones are dropped.
        if (!failure) failure = std::current_exception();
        failed = true;
      }
    }
  };
  // Never more helpers than tasks beyond the caller's own: count 3 with 8 threads gives 2 helpers,
  // and count 0 gives none.
  const int extra = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(threads_ - 1), count > 0 ? count - 1 : 0));
  std::vector<std::thread> helpers;
  helpers.reserve(static_cast<std::size_t>(extra));
  for (int w = 1; w <= extra; ++w) {
    try {
      helpers.emplace_back(work, w);
    } catch (const std::system_error&) {
      break;  // those running do the rest
    }
  }
  // The caller works as worker 0, so the tasks all run even when no helper started.
  work(0);
  for (std::thread& helper : helpers) helper.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace moravel
