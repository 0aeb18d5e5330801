#pragma once

#include <memory>

#include "shell/src/ipc/plugin.h"
#include "shell/src/updater/settings.h"

namespace qh::shell {

// "updater": checks the configured endpoints for a newer release and installs it over the
// running executable once its minisign signature holds against the configured key.
std::unique_ptr<Plugin> make_updater_plugin();

}  // namespace qh::shell
