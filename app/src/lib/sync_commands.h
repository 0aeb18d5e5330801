#pragma once

#include <expected>
#include <string>

#include "app/src/lib/app_state.h"
#include "app/src/lib/result_records.h"
#include "app/src/lib/services.h"
#include "shell/src/ipc/app_handle.h"

namespace qh::app {

// Whether a session is stored, and whose; an unreadable session file counts as none. The
// tokens never leave this function.
SyncStatus sync_status(const shell::AppHandle& app, const Services& services);

// Forgets the stored session on this machine; no session is success.
std::expected<void, std::string> sync_logout(const shell::AppHandle& app, const Services& services);

// The sign-in in the browser, run on the blocking pool. While a sign-in waits for its callback
// a second one fails with the port text. Only the account's sub and name leave; the tokens
// stay in the session file.
std::expected<AccountInfo, std::string> sync_login(const shell::AppHandle& app,
                                                   const Services& services);

// The sync with the cloud copy, run on the blocking pool. The merged vault is installed and
// written only while a vault is still open, after what was saved meanwhile has been merged
// into it and under the master password of that moment; a vault locked meanwhile stays locked
// and its file untouched.
std::expected<SyncReport, std::string> sync_now(const shell::AppHandle& app, AppState& state,
                                                const Services& services);

}  // namespace qh::app
