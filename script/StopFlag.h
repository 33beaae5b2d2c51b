#pragma once
#include <atomic>

namespace orv::script {

// Set from any thread to stop a running script. The interpreter polls it at loop back-edges and calls.
class StopFlag {
 public:
  void request() { flag_.store(true, std::memory_order_relaxed); }
  void clear() { flag_.store(false, std::memory_order_relaxed); }
  bool requested() const { return flag_.load(std::memory_order_relaxed); }

 private:
  std::atomic<bool> flag_{false};
};

}  // namespace orv::script
