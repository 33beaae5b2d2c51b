#include "script/HeapReuse.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace orv::script {

void keepFreedMemoryForReuse() {
#if defined(__GLIBC__)
  // Up to 64 MB of free heap stays with the process; blocks below 32 MB come from the heap and are reused.
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
#endif
}

}  // namespace orv::script
