#include "app/src/lib/vault_commands.h"

#include <sys/stat.h>

#include <algorithm>
#include <mutex>
#include <utility>

#include "app/src/files/whole_file.h"
#include "app/src/lib/vault_storage.h"
#include "core/src/sys/wipe.h"

namespace qh::app {

namespace {

// stat(2), following links: true for anything that is there, a folder included. Every
// failure counts as nothing there.
bool path_exists(const std::filesystem::path& path) {
  struct stat info{};
  return ::stat(path.c_str(), &info) == 0;
}

// Puts `password` in place of the stored one; the replaced text is wiped before it is released,
// its whole buffer (a short one lives inline in the state).
void store_password(AppState& state, std::optional<std::string> password) {
  std::lock_guard lock(state.master_password_mutex);
  if (state.master_password) sys::wipe(*state.master_password);
  state.master_password = std::move(password);
}

void install_vault(AppState& state, std::optional<vault::OpenVault> vault) {
  std::optional<vault::OpenVault> replaced;
  {
    std::lock_guard lock(state.open_vault_mutex);
    replaced = std::exchange(state.open_vault, std::move(vault));
  }
  // `replaced` goes out of scope here, wiping its data key outside the lock.
}

}  // namespace

std::size_t count_characters(std::string_view utf8) {
  return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

std::expected<bool, std::string> vault_exists(const shell::AppHandle& app) {
  auto path = vault_path(app);
  if (!path) return std::unexpected(std::move(path.error()));
  return path_exists(*path);
}

bool is_unlocked(AppState& state) {
  std::lock_guard lock(state.open_vault_mutex);
  return state.open_vault.has_value();
}

std::expected<void, std::string> create_vault(const shell::AppHandle& app, AppState& state,
                                              std::string master_password,
                                              const Services& services) {
  auto path = vault_path(app);
  if (!path) return std::unexpected(std::move(path.error()));
  if (path_exists(*path)) return std::unexpected(std::string(kVaultAlreadyExists));
  if (count_characters(master_password) < MIN_MASTER_PASSWORD_CHARS) {
    return std::unexpected(std::string(kMasterPasswordTooShort));
  }
  auto created =
      vault::OpenVault::create(master_password, services.new_vault_costs, *services.random);
  if (!created) return std::unexpected(created.error().message());
  if (auto written = persist(app, *created, services); !written) return written;
  install_vault(state, std::move(*created));
  store_password(state, std::move(master_password));
  return {};
}

std::expected<void, std::string> unlock_vault(const shell::AppHandle& app, AppState& state,
                                              std::string master_password) {
  auto path = vault_path(app);
  if (!path) return std::unexpected(std::move(path.error()));
  auto bytes = files::read_text_file(*path);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  auto opened = vault::OpenVault::unlock(*bytes, master_password);
  if (!opened) return std::unexpected(std::string(kWrongMasterPassword));
  install_vault(state, std::move(*opened));
  store_password(state, std::move(master_password));
  return {};
}

void lock_vault(AppState& state) {
  install_vault(state, std::nullopt);
  store_password(state, std::nullopt);
}

std::expected<void, std::string> change_master_password(const shell::AppHandle& app,
                                                        AppState& state, std::string new_password,
                                                        const Services& services) {
  if (count_characters(new_password) < MIN_MASTER_PASSWORD_CHARS) {
    return std::unexpected(std::string(kNewMasterPasswordTooShort));
  }
  std::lock_guard vault_lock(state.open_vault_mutex);
  if (!state.open_vault) return std::unexpected(std::string(kVaultLocked));
  vault::OpenVault& vault = *state.open_vault;
  // A re-key that does not reach the file must not stay in memory either: the next save would
  // write it, and the vault would open only with a password the user was told was not set.
  auto undo = vault.undo_point();
  if (auto rekeyed = vault.change_password(new_password, *services.random); !rekeyed) {
    return std::unexpected(rekeyed.error().message());
  }
  if (auto written = persist(app, vault, services); !written) {
    std::move(undo).roll_back(vault);
    return written;
  }
  store_password(state, std::move(new_password));
  return {};
}

}  // namespace qh::app
