#pragma once

#include <memory>

#include "shell/src/gtk/plugin.h"
#include "shell/src/updater/settings.h"

namespace qh::shell {

// "updater": registered with its settings; checking, downloading and installing are not part of
// this version, so its commands answer with a rejection that says so.
std::unique_ptr<Plugin> make_updater_plugin();

}  // namespace qh::shell
