#include "app/src/lib/sync_commands.h"

#include <mutex>
#include <utility>
#include <vector>

#include "app/src/lib/vault_commands.h"
#include "app/src/lib/vault_storage.h"
#include "app/src/lib/worker_task.h"
#include "app/src/sync/cloud_sync.h"
#include "app/src/sync/program_opener.h"
#include "app/src/sync/session_store.h"
#include "app/src/sync/sign_in.h"
#include "core/src/sys/wipe.h"

namespace qh::app {

namespace {

std::unexpected<std::string> locked() {
  return std::unexpected(std::string(kVaultLocked));
}

// What sync_now took from the open vault before the worker started.
struct Handoff {
  std::string password;
  vault::VaultData data;
  std::string file_bytes;

  Handoff() = default;
  Handoff(const Handoff&) = delete;
  Handoff& operator=(const Handoff&) = delete;
  Handoff(Handoff&&) = default;
  Handoff& operator=(Handoff&&) = default;
  ~Handoff() { sys::wipe(password); }
};

std::expected<Handoff, std::string> take_handoff(AppState& state, const Services& services) {
  Handoff handoff;
  {
    std::lock_guard lock(state.master_password_mutex);
    if (!state.master_password) return locked();
    handoff.password = *state.master_password;
  }
  std::lock_guard lock(state.open_vault_mutex);
  if (!state.open_vault) return locked();
  handoff.data = state.open_vault->data();
  auto bytes = state.open_vault->to_bytes(*services.random);
  if (!bytes) return std::unexpected(bytes.error().message());
  handoff.file_bytes = std::move(*bytes);
  return handoff;
}

// The password that the open vault opens with now, or none in the moment between an unlock's
// installing the vault and storing its password. Called with the vault lock held; the
// password lock is taken inside it, in the order change_master_password uses.
std::optional<std::string> current_password(AppState& state) {
  std::lock_guard lock(state.master_password_mutex);
  return state.master_password;
}

// Brings the merged vault in place of the open one, only while a vault is open: a vault locked
// meanwhile stays locked and its file untouched (the next sync merges again). What was saved
// since the handoff is merged in first and a password changed meanwhile re-keys it; it is then
// sealed anew. Unchanged, it is written as the very bytes the service stored.
std::expected<std::size_t, std::string> install_merged(const shell::AppHandle& app, AppState& state,
                                                       const Services& services,
                                                       const Handoff& handoff,
                                                       vault::OpenVault merged,
                                                       std::string file_text) {
  auto path = vault_path(app);
  if (!path) return std::unexpected(std::move(path.error()));
  std::optional<vault::OpenVault> replaced;
  std::lock_guard lock(state.open_vault_mutex);
  if (!state.open_vault) return 0;
  std::optional<std::string> password = current_password(state);
  if (!password) return state.open_vault->data().items.size();
  const sys::WipeOnExit password_wipe(*password);

  bool reseal = false;
  if (state.open_vault->data() != handoff.data) {
    merged.merge_saved_meanwhile(state.open_vault->data(), handoff.data);
    reseal = true;
  }
  if (*password != handoff.password) {
    if (auto rekeyed = merged.change_password(*password, *services.random); !rekeyed) {
      return std::unexpected(rekeyed.error().message());
    }
    reseal = true;
  }
  if (reseal) {
    auto bytes = merged.to_bytes(*services.random);
    if (!bytes) return std::unexpected(bytes.error().message());
    file_text = std::move(*bytes);
  }
  if (auto written = services.write(*path, file_text); !written) {
    return std::unexpected(std::move(written.error()));
  }
  const std::size_t count = merged.data().items.size();
  replaced = std::exchange(state.open_vault, std::move(merged));
  return count;
}

std::size_t open_item_count(AppState& state) {
  std::lock_guard lock(state.open_vault_mutex);
  return state.open_vault ? state.open_vault->data().items.size() : 0;
}

sync::SignInOptions sign_in_options(const Services& services) {
  sync::SignInOptions options = services.sign_in;
  if (!options.open_url) options.open_url = sync::program_opener("xdg-open");
  return options;
}

}  // namespace

SyncStatus sync_status(const shell::AppHandle& app, const Services& services) {
  auto folder = app.app_data_dir();
  if (!folder) return SyncStatus{};
  std::optional<sync::Session> session = services.sessions->load(*folder);
  if (!session) return SyncStatus{};
  sys::wipe(session->access_token);
  sys::wipe(session->refresh_token);
  return SyncStatus{
      .connected = true,
      .name = std::move(session->name),
      .sub = std::move(session->sub),
      .last_revision = session->last_revision,
  };
}

std::expected<void, std::string> sync_logout(const shell::AppHandle& app,
                                             const Services& services) {
  auto folder = app.app_data_dir();
  if (!folder) return std::unexpected(std::move(folder.error()));
  return services.sessions->remove(*folder);
}

std::expected<AccountInfo, std::string> sync_login(const shell::AppHandle& app,
                                                   const Services& services) {
  auto folder = app.app_data_dir();
  if (!folder) return std::unexpected(std::move(folder.error()));
  return run_worker<AccountInfo>([&]() -> std::expected<AccountInfo, std::string> {
    auto session =
        sync::run_login(*services.sessions, *folder, services.endpoints, sign_in_options(services),
                        *services.random, services.clock_or_system());
    if (!session) return std::unexpected(std::move(session.error()));
    sys::wipe(session->access_token);
    sys::wipe(session->refresh_token);
    return AccountInfo{.sub = std::move(session->sub), .name = std::move(session->name)};
  });
}

std::expected<SyncReport, std::string> sync_now(const shell::AppHandle& app, AppState& state,
                                                const Services& services) {
  auto handoff = take_handoff(state, services);
  if (!handoff) return std::unexpected(std::move(handoff.error()));
  auto folder = app.app_data_dir();
  if (!folder) return std::unexpected(std::move(folder.error()));
  // The worker gets copies of its own; the handoff stays to tell what is saved meanwhile.
  auto outcome = run_worker<sync::SyncOutcome>([&] {
    return sync::run_sync(*services.sessions, *folder, services.endpoints,
                          services.clock_or_system(), *services.random, handoff->password,
                          handoff->data, std::move(handoff->file_bytes));
  });
  if (!outcome) return std::unexpected(std::move(outcome.error()));
  if (!outcome->merged) {
    return SyncReport{.revision = outcome->revision, .item_count = open_item_count(state)};
  }
  auto count = install_merged(app, state, services, *handoff, std::move(*outcome->merged),
                              std::move(*outcome->file_text));
  if (!count) return std::unexpected(std::move(count.error()));
  return SyncReport{.revision = outcome->revision, .item_count = *count};
}

}  // namespace qh::app
