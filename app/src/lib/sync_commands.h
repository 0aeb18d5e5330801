#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "app/src/lib/app_state.h"
#include "app/src/lib/result_records.h"
#include "shell/src/ipc/app_handle.h"

namespace qh::app {

// What sign-in and sync answer until cloud sync ships.
inline constexpr std::string_view kCloudSyncUnavailable =
    "Die Cloud-Synchronisierung ist in dieser Version noch nicht verfügbar.";

// Whether a session is stored, and whose; an unreadable session file counts as none. The
// tokens never leave this function.
SyncStatus sync_status(const shell::AppHandle& app);

// Forgets the stored session on this machine; no session is success.
std::expected<void, std::string> sync_logout(const shell::AppHandle& app);

// Run on the blocking pool. Cloud sign-in and sync are not part of this version: both answer
// kCloudSyncUnavailable and touch neither the state nor any file.
std::expected<AccountInfo, std::string> sync_login(const shell::AppHandle& app);
std::expected<SyncReport, std::string> sync_now(const shell::AppHandle& app, AppState& state);

}  // namespace qh::app
