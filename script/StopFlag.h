#pragma once
#include <atomic>
#include <functional>

namespace orv::script {

// Set from any thread to stop a running script. The interpreter polls it at loop back-edges and calls.
// The host may also ask, from any thread, for its idle routine to run at the next poll on the thread
// that runs the script (so that a window stays responsive while a script runs on its thread).
class StopFlag {
 public:
  void request() { flag_.fetch_or(kStop, std::memory_order_relaxed); }
  void clear() { flag_.fetch_and(~kStop, std::memory_order_relaxed); }
  bool requested() const { return flag_.load(std::memory_order_relaxed) & kStop; }
  void requestIdle() { flag_.fetch_or(kIdle, std::memory_order_relaxed); }
  // Anything for the next poll to look at.
  bool pending() const { return flag_.load(std::memory_order_relaxed) != 0; }
  // Runs the idle routine when it was asked for.
  void runIdle() const {
    if ((flag_.fetch_and(~kIdle, std::memory_order_relaxed) & kIdle) && onIdle) onIdle();
  }

  std::function<void()> onIdle;

 private:
  static constexpr unsigned kStop = 1, kIdle = 2;
  mutable std::atomic<unsigned> flag_{0};
};

}  // namespace orv::script
