#pragma once

#include <memory>

#include "shell/src/ipc/plugin.h"
#include "shell/src/updater/settings.h"
#include "shell/src/updater/updater.h"

namespace qh::shell {

// "updater": checks the configured endpoints for a newer release and installs it over the
// running executable once its minisign signature holds against the configured key. The
// endpoints and the key come from the plugin's settings when it is initialized.
std::unique_ptr<Plugin> make_updater_plugin();

// The same over an updater that its caller has configured (devhost, from its flags): it needs
// neither settings nor a host, and initializing it changes nothing.
std::unique_ptr<Plugin> make_updater_plugin(std::shared_ptr<Updater> configured);

}  // namespace qh::shell
