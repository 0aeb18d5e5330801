#pragma once

namespace qh::shell {

// Keeps the memory that painting frees for the next frame. Every frame the window and its web
// process allocate and free buffers the size of the window; by default malloc hands such blocks
// back to the system at once (their own mapping, or a trimmed heap top), and every page of the
// next frame's buffers is then faulted in and cleared anew, which costs more than painting the
// frame. Blocks up to 32 MiB come from the heap and up to 128 MiB of free heap stays mapped; what
// is freed is wiped (core/src/sys/wiping_heap.cpp), so what stays holds nothing. The web engine's
// helper processes get the same settings through the environment, unless the user set
// GLIBC_TUNABLES; programs the window starts do not (own_environment.h). To be called first thing
// in main.
void keep_freed_memory_for_reuse();

}  // namespace qh::shell
