#include "app/src/lib/sync_commands.h"

#include "app/src/sync/session_store.h"

namespace qh::app {

SyncStatus sync_status(const shell::AppHandle& app) {
  std::optional<sync::Session> session = sync::load_session(app);
  if (!session) return SyncStatus{};
  return SyncStatus{
      .connected = true,
      .name = std::move(session->name),
      .sub = std::move(session->sub),
      .last_revision = session->last_revision,
  };
}

std::expected<void, std::string> sync_logout(const shell::AppHandle& app) {
  return sync::delete_session(app);
}

std::expected<AccountInfo, std::string> sync_login(const shell::AppHandle&) {
  return std::unexpected(std::string(kCloudSyncUnavailable));
}

std::expected<SyncReport, std::string> sync_now(const shell::AppHandle&, AppState&) {
  return std::unexpected(std::string(kCloudSyncUnavailable));
}

}  // namespace qh::app
