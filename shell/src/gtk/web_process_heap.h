#pragma once

namespace qh::shell {

// Has the web engine's helper processes started from now on, the page's web process above all,
// overwrite the memory they free. The page's texts (what is typed into its fields, the calls to
// this program and their answers) are the engine's strings, which its own allocator hands out
// again as they were, so they stay in that process long after use; there this program's wiping
// free() does not reach. So they allocate through the C library's malloc instead, with its
// free-time fill on and without its per-thread cache (which keeps freed blocks unfilled).
// Both are read by each process as it starts, so this environment reaches only the processes
// started after it; a switch the user set is left alone, and the C library's other settings
// stay. To be called in main, after the engine's switch of this process has been read and the
// other settings made.
void wipe_freed_memory_in_engine_processes();

}  // namespace qh::shell
