#pragma once

#include "app/src/lib/app_state.h"
#include "app/src/lib/services.h"
#include "shell/src/ipc/call.h"

namespace qh::app {

// The invoke handler of the program. True when `name` is one of the seventeen commands: the
// call has been answered (synchronous commands) or moved into a task on the blocking pool that
// will answer it (sync_login, sync_now). False when the name is unknown: the call is left
// unanswered for the shell to reject with its not-found text.
//
// Arguments are taken in the command's order before any lock or body; the first that cannot be
// taken rejects the call. An exception escaping a body ends the program. `services` must
// outlive every task the call hands to the blocking pool.
bool dispatch_command(shell::Call& call, AppState& state, const Services& services);

}  // namespace qh::app
