#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "app/src/lib/app_state.h"
#include "app/src/lib/services.h"
#include "shell/src/ipc/app_handle.h"

namespace qh::app {

// Counted as Unicode scalar values, not bytes.
inline constexpr std::size_t MIN_MASTER_PASSWORD_CHARS = 8;

inline constexpr std::string_view kVaultLocked = "Vault ist gesperrt.";
inline constexpr std::string_view kVaultAlreadyExists = "Es existiert bereits ein Vault.";
inline constexpr std::string_view kMasterPasswordTooShort =
    "Master-Passwort muss mindestens 8 Zeichen haben.";
inline constexpr std::string_view kNewMasterPasswordTooShort =
    "Neues Master-Passwort muss mindestens 8 Zeichen haben.";
inline constexpr std::string_view kWrongMasterPassword = "Falsches Master-Passwort.";

// The number of Unicode scalar values of UTF-8 text.
std::size_t count_characters(std::string_view utf8);

// Whether anything exists at the vault path (creating the data folder on the way).
std::expected<bool, std::string> vault_exists(const shell::AppHandle& app);

bool is_unlocked(AppState& state);

// A new vault for the password, written before it is installed in place of any open vault.
std::expected<void, std::string> create_vault(const shell::AppHandle& app, AppState& state,
                                              std::string master_password,
                                              const Services& services);

// Opens the vault file with the password and installs it in place of any open vault. Every
// refusal of the vault core reads "Falsches Master-Passwort."; a missing or unreadable file
// gives the file system's text.
std::expected<void, std::string> unlock_vault(const shell::AppHandle& app, AppState& state,
                                              std::string master_password);

// Drops the open vault (its data key wiped) and the password; also when already locked.
void lock_vault(AppState& state);

// Re-keys the open vault under the new password and writes it; a failed write takes the re-key
// back. The only command holding both locks, the vault's first.
std::expected<void, std::string> change_master_password(const shell::AppHandle& app,
                                                        AppState& state, std::string new_password,
                                                        const Services& services);

}  // namespace qh::app
