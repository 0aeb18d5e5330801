#pragma once

#include <memory>

#include "shell/src/ipc/plugin.h"

namespace qh::shell {

// "process": `exit` with a code, and `restart`, which replaces the program with a fresh start of
// the same executable (so the call is never answered when it succeeds).
std::unique_ptr<Plugin> make_process_plugin();

}  // namespace qh::shell
