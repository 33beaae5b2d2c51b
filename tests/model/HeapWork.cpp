// Counting the heap's blocks for HeapWork. Under AddressSanitizer its allocator serves every block and
// tells a hook of each; otherwise this program's replaced operator new counts. The replacements live in
// this file of their own so that no caller sees their bodies: inlined into a caller, the optimizer would
// see free() given a block that came from operator new and report a mismatch.
#include "HeapWork.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define ORV_TEST_ASAN_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORV_TEST_ASAN_HEAP 1
#endif
#endif

#if defined(ORV_TEST_ASAN_HEAP)
// The sanitizer's allocator serves every block, operator new's included, and tells its hooks of each.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void *, size_t),
                                                         void (*)(const volatile void *));
#endif

namespace {

thread_local bool tCountingHeap = false;
thread_local THeapWork tHeapWork;

void NoteHeapBlock(size_t size)
{
    if (tCountingHeap) {
        ++tHeapWork.Blocks;
        tHeapWork.Bytes += size;
    }
}

#if defined(ORV_TEST_ASAN_HEAP)
void WatchHeap()
{
    static const int installed = __sanitizer_install_malloc_and_free_hooks(
        [](const volatile void *, size_t size) { NoteHeapBlock(size); }, [](const volatile void *) {});
    ASSERT_NE(installed, 0);
}
#else
void WatchHeap() {} // the replaced operator new below counts

// One block, counted once however often the new-handler makes room. Alignment 0 is malloc's own.
void *Allocate(size_t size, size_t alignment)
{
    NoteHeapBlock(size);
    if (size == 0)
        size = 1;
    if (alignment) { // aligned_alloc wants a whole number of alignments
        if (size > SIZE_MAX - (alignment - 1))
            throw std::bad_alloc();
        size = (size + alignment - 1) / alignment * alignment;
    }
    for (;;) {
        void *p = alignment ? std::aligned_alloc(alignment, size) : std::malloc(size);
        if (p)
            return p;
        std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}

void *AllocateOrNull(size_t size, size_t alignment) noexcept
{
    try {
        return Allocate(size, alignment);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}
#endif

} // namespace

#if !defined(ORV_TEST_ASAN_HEAP)
// Every replaceable form, so that each block is counted and none is freed other than it was taken: plain,
// array, aligned and nothrow blocks all come from Allocate, and every form of delete gives them to free().
void *operator new(size_t size) { return Allocate(size, 0); }
void *operator new[](size_t size) { return Allocate(size, 0); }
void *operator new(size_t size, std::align_val_t alignment) { return Allocate(size, size_t(alignment)); }
void *operator new[](size_t size, std::align_val_t alignment) { return Allocate(size, size_t(alignment)); }
void *operator new(size_t size, const std::nothrow_t &) noexcept { return AllocateOrNull(size, 0); }
void *operator new[](size_t size, const std::nothrow_t &) noexcept { return AllocateOrNull(size, 0); }
void *operator new(size_t size, std::align_val_t alignment, const std::nothrow_t &) noexcept
{
    return AllocateOrNull(size, size_t(alignment));
}
void *operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t &) noexcept
{
    return AllocateOrNull(size, size_t(alignment));
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, size_t) noexcept { std::free(p); }
void operator delete[](void *p, size_t) noexcept { std::free(p); }
void operator delete(void *p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void *p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void *p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void *p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { std::free(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { std::free(p); }
void operator delete(void *p, std::align_val_t, const std::nothrow_t &) noexcept { std::free(p); }
void operator delete[](void *p, std::align_val_t, const std::nothrow_t &) noexcept { std::free(p); }
#endif

THeapWork HeapWork(const std::function<void()> &f)
{
    WatchHeap();
    tHeapWork = {};
    tCountingHeap = true;
    f();
    tCountingHeap = false;
    return tHeapWork;
}
