#pragma once

namespace qh::shell {

// Has the web engine in this process allocate through malloc, whose free() wipes every block it
// takes back (core/src/sys/wiping_heap.cpp). The engine's own allocator hands freed blocks out
// again as they were, so the texts of the page's calls and of their answers (passwords, entries)
// would stay in memory long after use. The engine reads its switch while its library loads,
// before any code of ours runs: a start without the switch sets it and executes the program
// again. The switch is then taken out of the environment, so that the engine's helper processes,
// whose memory this program's free() does not serve, keep their own allocator. A switch the
// user set is left alone. To be called first thing in main, with main's `argv`.
void allocate_engine_memory_through_malloc(char** argv);

}  // namespace qh::shell
