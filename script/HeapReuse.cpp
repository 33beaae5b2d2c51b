#include "script/HeapReuse.h"

// Any C library header first: it says whether this is glibc.
#include <cstddef>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#endif

namespace orv::script {

#if defined(__GLIBC__)
namespace {

constexpr size_t HeapPad = size_t(64) << 20;
constexpr uintptr_t HugePage = uintptr_t(2) << 20;

// The heap grows by the pad at once; that stretch is asked for in 2 MB pages where the kernel offers
// them only on request. Filling a large log, grid or string then takes one fault per 2 MB instead of
// one per 4 kB, which is most of the cost where faults are dear (virtual machines).
void growHeapInLargePages() {
  mallopt(M_TOP_PAD, static_cast<int>(HeapPad));
  void* probe = std::malloc(1 << 20);
  if (!probe) return;
  const auto from = reinterpret_cast<uintptr_t>(probe);
  const auto top = reinterpret_cast<uintptr_t>(sbrk(0));
  // Only a block that came from the program break marks the stretch; another allocator (a sanitizer's)
  // maps its blocks elsewhere, and then nothing is asked.
  if (from < top && top - from <= HeapPad + (HugePage << 1)) {
    const uintptr_t begin = (from + HugePage - 1) & ~(HugePage - 1);
    const uintptr_t end = top & ~(HugePage - 1);
    if (begin < end) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
  }
  std::free(probe);
}

}  // namespace
#endif

void keepFreedMemoryForReuse() {
#if defined(__GLIBC__)
  // Up to 64 MB of free heap stays with the process; blocks below 32 MB come from the heap and are reused.
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  growHeapInLargePages();
#endif
}

}  // namespace orv::script
