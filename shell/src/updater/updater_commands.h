#pragma once

#include <memory>
#include <string_view>

#include "shell/src/ipc/call.h"
#include "shell/src/updater/updater.h"

namespace qh::shell {

// Takes the updater's commands `check`, `download`, `install` and `download_and_install` and
// returns true, or returns false for any other name. The work runs on the call's blocking pool;
// `download` and `download_and_install` send their progress to the channel given as `onEvent`
// and name the update by `rid`, as `install` does. Every failure rejects with its text.
bool serve_updater_command(std::string_view command, Call& call,
                           const std::shared_ptr<Updater>& updater);

}  // namespace qh::shell
