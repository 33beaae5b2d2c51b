#pragma once

#include <cstddef>
#include <functional>

// The heap's work on this thread while HeapWork runs its function: the blocks asked for and their bytes,
// a count of what the code did that no other program on the machine changes (a clock would).
struct THeapWork {
    size_t Blocks = 0, Bytes = 0;
};
THeapWork HeapWork(const std::function<void()> &f);
