#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/src/lib/services.h"
#include "core/src/vault/open_vault.h"
#include "shell/src/ipc/app_handle.h"

namespace qh::app {

inline constexpr std::string_view kVaultFileName = "vault.qhaven";

// The vault file in the data folder; the folder (mode 0700) is created on the way, the file
// is not examined. Errors: "unknown path" or the file-system error's display text.
std::expected<std::filesystem::path, std::string> vault_path(const shell::AppHandle& app);

// Seals the vault (raising its revision by one) and replaces the vault file with the bytes; a
// failed write leaves the previous file intact. A caller that keeps the vault after a failure
// rolls its change back (OpenVault::Undo), the raised revision included, so that memory and
// file stay alike. Errors: the vault core's message, the path's text or the file-system
// error's text.
std::expected<void, std::string> persist(const shell::AppHandle& app, vault::OpenVault& vault,
                                         const Services& services);

}  // namespace qh::app
