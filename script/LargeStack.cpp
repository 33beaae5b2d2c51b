#include "script/LargeStack.h"

#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <exception>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#define ORV_ASAN_FIBERS 1
#endif

namespace orv::script {

namespace {

thread_local uintptr_t tLimit = 0;  // lowest usable address of the large stack the thread is on

struct Switch {
  const std::function<void()>* fn;
  std::exception_ptr error;
  ucontext_t caller{}, callee{};
  const void* callerBottom = nullptr;
  size_t callerSize = 0;
  void* fakeStack = nullptr;
};

// makecontext passes int arguments only: the Switch comes as two halves of its address.
void entry(unsigned lo, unsigned hi) {
  auto* s = reinterpret_cast<Switch*>((uintptr_t(hi) << 32) | uintptr_t(lo));
#ifdef ORV_ASAN_FIBERS
  __sanitizer_finish_switch_fiber(nullptr, &s->callerBottom, &s->callerSize);
#endif
  try {
    (*s->fn)();
  } catch (...) {
    s->error = std::current_exception();
  }
#ifdef ORV_ASAN_FIBERS
  __sanitizer_start_switch_fiber(nullptr, s->callerBottom, s->callerSize);
#endif
  // returning resumes the caller (uc_link)
}

#ifdef ORV_ASAN_FIBERS
// AddressSanitizer declines to clean the poisoned frames an exception unwinds past when the stack is
// deeper than 64 MB, and a later stack at the same address would inherit them: the shadow of the
// stack is dropped before each use (zero pages mean "addressable"), its two ends unpoisoned.
void clearShadow(void* mem, size_t bytes) {
#if defined(__x86_64__)
  constexpr uintptr_t kShadowOffset = 0x7fff8000;
  uintptr_t page = uintptr_t(::sysconf(_SC_PAGESIZE));
  uintptr_t b = ((uintptr_t(mem) >> 3) + kShadowOffset + page - 1) & ~(page - 1);
  uintptr_t e = (((uintptr_t(mem) + bytes) >> 3) + kShadowOffset) & ~(page - 1);
  if (e > b) ::madvise(reinterpret_cast<void*>(b), e - b, MADV_DONTNEED);
  size_t edge = std::min(bytes, size_t(page) * 16);
  __asan_unpoison_memory_region(mem, edge);
  __asan_unpoison_memory_region(static_cast<char*>(mem) + bytes - edge, edge);
#else
  __asan_unpoison_memory_region(mem, bytes);
#endif
}
#endif

}  // namespace

uintptr_t largeStackLimit() { return tLimit; }

void runOnLargeStack(size_t bytes, const std::function<void()>& fn) {
  if (tLimit) return fn();
  void* mem = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
  if (mem == MAP_FAILED) return fn();
  size_t guard = size_t(::sysconf(_SC_PAGESIZE));
  ::mprotect(mem, guard, PROT_NONE);  // running off the end faults instead of writing elsewhere
#ifdef ORV_ASAN_FIBERS
  clearShadow(mem, bytes);
#endif
  Switch s;
  s.fn = &fn;
  ::getcontext(&s.callee);
  s.callee.uc_stack.ss_sp = mem;
  s.callee.uc_stack.ss_size = bytes;
  s.callee.uc_link = &s.caller;
  auto addr = uintptr_t(&s);
  ::makecontext(&s.callee, reinterpret_cast<void (*)()>(&entry), 2, unsigned(addr & 0xffffffffu), unsigned(addr >> 32));
  // a quarter megabyte above the guard page is left for the host code the deepest script call runs
  tLimit = uintptr_t(mem) + guard + (size_t(1) << 18);
#ifdef ORV_ASAN_FIBERS
  __sanitizer_start_switch_fiber(&s.fakeStack, mem, bytes);
#endif
  ::swapcontext(&s.caller, &s.callee);
#ifdef ORV_ASAN_FIBERS
  __sanitizer_finish_switch_fiber(s.fakeStack, nullptr, nullptr);
#endif
  tLimit = 0;
  ::munmap(mem, bytes);
  if (s.error) std::rethrow_exception(s.error);
}

}  // namespace orv::script
