#pragma once
// State of one run: the value stack, globals, the current activation, stop and depth limits.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include "script/StopFlag.h"
#include "script/Types.h"

namespace orv::script {

struct Activation {
  Value* slots;
  Activation* up;  // the frame of the lexically enclosing routine
};

// A run-time error raised by the engine or a host routine. It becomes a script exception object of
// class `cls` when a script handler looks at it.
struct ScriptFault {
  std::string cls;
  std::string msg;
  Loc loc{};
  bool located = false;
};

// A script exception: `raise` of an object.
struct ScriptRaise {
  Value obj;
  Loc loc{};
  bool located = false;
};

// The run was stopped from outside. Script handlers never see it; finally blocks still run.
struct ScriptStop {};
// A second stop request, or the grace time after the first one ran out: nothing of the script runs any more.
struct ScriptKill {};

class Runtime {
 public:
  // The value stack holds up to `stackSlots` values; its memory is reserved, and its slots are made
  // as calls first reach them.
  Runtime(const StopFlag* stop, size_t stackSlots, int maxDepth, int64_t stopGraceMs = 2000);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  Value* push(int n) {
    if (top_ + size_t(n) > built_ || depth_ >= maxDepth_) grow(size_t(n));
    Value* base = stack_ + top_;
    top_ += size_t(n);
    return base;
  }
  void pop(Value* base, int n) {
    for (int k = 0; k < n; ++k) base[k].clear();
    top_ -= size_t(n);
  }
  // pop() for a frame of plain numbers: only a slot that holds text or a block needs clearing.
  void popPlain(Value* base, int n) {
    for (int k = 0; k < n; ++k) {
      Value& v = base[k];
      if (v.h || !v.s.empty()) v.clear();
      v.t = VT::Empty;
      v.i = 0;
    }
    top_ -= size_t(n);
  }
  void enter() {
    ++depth_;
    char probe;
    if (reinterpret_cast<uintptr_t>(&probe) < nativeLimit_) {
      --depth_;
      stackOverflow();
    }
  }
  void leave() { --depth_; }
  int depth() const { return depth_; }
  void poll() {
    if (stop_ && stop_->pending()) pollPending();
  }
  // Waits `ms` milliseconds, or less when the run is stopped.
  void sleep(int64_t ms);
  // Throws EStackOverflow; not declared noreturn, so that the stack below is cleared before the throw
  // (forgetUnwoundFrames) and not by the sanitizer's own call at this place.
  void stackOverflow();
  void pollPending();
  void stopRequested();

  std::vector<Value> globals;
  Activation* act = nullptr;
  std::vector<Value> handling;  // exceptions whose handlers are running (for a bare "raise")
  int unwindingStop_ = 0;
  std::unordered_map<std::string, ClassInfo*>* classesByName = nullptr;
  int formatSettingsSlot = -1;  // the global FormatSettings of SysUtils
  std::function<void(const Value&)> onCreate;
  std::vector<std::weak_ptr<ObjectData>> created;  // script objects, to break cycles when the run ends

  // Makes the script object for a fault (Exception or a descendant named by the fault).
  Value materialize(const ScriptFault& f);
  Value newObject(const ClassInfo* cls);

 private:
  const StopFlag* stop_;
  int64_t stopGraceMs_;
  std::chrono::steady_clock::time_point stopSeen_{};
  void grow(size_t n);
  Value* stack_ = nullptr;
  size_t capacity_ = 0;  // slots reserved
  size_t built_ = 0;     // slots made
  size_t top_ = 0;
  int depth_ = 0;
  int maxDepth_;
  uintptr_t nativeLimit_ = 0;
};

[[noreturn]] inline void fault(const std::string& cls, const std::string& msg) { throw ScriptFault{cls, msg}; }

// Called where an exception goes on through the interpreter. AddressSanitizer leaves the frames an
// exception unwound poisoned when the stack is deeper than 64 MB (a deep script recursion on the
// run's large stack), and its own code, run at the next frame the exception leaves, would trip over
// them: the stretch around this frame is cleared (detection there is lost, nothing else). Nothing in
// other builds.
inline void forgetUnwoundFrames() {
#if defined(__SANITIZE_ADDRESS__)
  auto* here = static_cast<char*>(__builtin_frame_address(0));
  __asan_unpoison_memory_region(here - (1 << 13), 1 << 14);
#endif
}

}  // namespace orv::script
