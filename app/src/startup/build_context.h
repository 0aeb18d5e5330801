#pragma once

#include "shell/src/assets/asset_set.h"
#include "shell/src/gtk/context.h"

namespace qh::app {

// The application context from the compiled-in configuration: identity, the main window, the
// plugin settings, the package information, the default window icon and the resolved
// permissions, together with `assets`, which it takes over. Reads no file and no environment.
// A compiled-in value that does not parse throws std::runtime_error (it cannot with the
// shipped values).
shell::AppContext build_context(shell::AssetSet assets);

}  // namespace qh::app
