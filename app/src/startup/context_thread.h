#pragma once

#include <cstddef>
#include <functional>

#include "shell/src/assets/asset_set.h"
#include "shell/src/gtk/context.h"

namespace qh::app {

using ContextFactory = std::function<shell::AppContext(shell::AssetSet)>;

// The construction of the context is one long function with thousands of small allocations; it
// runs on a thread of its own ("build-context") with a stack of this size, joined before the
// program goes on.
inline constexpr std::size_t kContextStackSize = 8 * 1024 * 1024;

// Runs `factory` on that thread and returns what it made. Both failures end the program with
// exit code 101: a thread that cannot be created ("unable to create thread with 8MiB stack"),
// and a factory that throws ("the generated application context failed during creation").
shell::AppContext build_on_context_thread(shell::AssetSet assets, const ContextFactory& factory,
                                          std::size_t stack_size = kContextStackSize);

}  // namespace qh::app
