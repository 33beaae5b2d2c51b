#pragma once

namespace orv::script {

// Keeps memory the process frees for its next allocations. By default the C library gives the top of
// the heap back to the kernel whenever more than 128 kB is free there, and maps every block from
// 128 kB up on its own, so a script that builds and drops large strings in a loop pays a kernel round
// trip (and the page faults after it) for each of them. Call once at start-up, before threads start.
void keepFreedMemoryForReuse();

}  // namespace orv::script
