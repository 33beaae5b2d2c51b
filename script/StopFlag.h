#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace orv::script {

// Set from any thread to stop a running script. The interpreter polls it at loop back-edges and calls.
// The first request stops the script and still runs its finally blocks, destructors and unit
// finalizations; a second request ends those too.
// The host may also ask, from any thread, for its idle routine to run at the next poll on the thread
// that runs the script (so that a window stays responsive while a script runs on its thread).
class StopFlag {
 public:
  void request() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stops_.fetch_add(1, std::memory_order_relaxed);
    }
    wake_.notify_all();
  }
  void clear() { stops_.store(0, std::memory_order_relaxed); }
  bool requested() const { return stops_.load(std::memory_order_relaxed) != 0; }
  int requests() const { return stops_.load(std::memory_order_relaxed); }
  void requestIdle() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      idle_.store(true, std::memory_order_relaxed);
    }
    wake_.notify_all();
  }
  // Anything for the next poll to look at.
  bool pending() const { return requested() || idle_.load(std::memory_order_relaxed); }
  // Runs the idle routine when it was asked for.
  void runIdle() const {
    if (idle_.exchange(false, std::memory_order_relaxed) && onIdle) onIdle();
  }
  // Waits up to `ms` milliseconds, running the idle routine when asked; true when `atLeast` stop
  // requests were made before or during the wait.
  bool waitFor(int64_t ms, int atLeast = 1) const {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait_until(lock, end, [&] { return requests() >= atLeast || idle_.load(std::memory_order_relaxed); });
      }
      runIdle();
      if (requests() >= atLeast) return true;
      if (std::chrono::steady_clock::now() >= end) return false;
    }
  }

  std::function<void()> onIdle;

 private:
  std::atomic<int> stops_{0};
  mutable std::atomic<bool> idle_{false};
  mutable std::mutex mutex_;
  mutable std::condition_variable wake_;
};

}  // namespace orv::script
