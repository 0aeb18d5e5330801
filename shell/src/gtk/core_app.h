#pragma once

#include <memory>

#include "shell/src/ipc/plugin.h"

namespace qh::shell {

// The shell's "app" module: the program's `version`, `name` and `identifier` as the page may
// ask for them.
std::unique_ptr<Plugin> make_core_app_module();

}  // namespace qh::shell
