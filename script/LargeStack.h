#pragma once
// Deep recursion in scripts: the interpreter nests several C++ calls per script call, so a run gets
// a native stack much larger than a thread's usual 8 MB. It stays on the calling thread (host
// routines may touch the interface) and only the pages it uses are ever committed.
#include <cstddef>
#include <cstdint>
#include <functional>

namespace orv::script {

// The native stack a script run gets.
constexpr size_t kRunStackBytes = size_t(1) << 30;

// Runs fn on a fresh stack of `bytes` on the calling thread and returns when it returns; an exception
// fn throws is thrown again here. Already on such a stack (a run inside a run), or when the stack
// cannot be had, fn runs where the caller is.
void runOnLargeStack(size_t bytes, const std::function<void()>& fn);

// The lowest address the code running now may use on its large stack, or 0 when it is not on one.
uintptr_t largeStackLimit();

}  // namespace orv::script
