#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "core/src/vault/open_vault.h"

namespace qh::app {

// What the native side keeps between commands. Each field has its own plain mutex. Wherever
// both are held, `open_vault_mutex` is taken first: change_master_password, and sync_now when
// it installs a merged vault (it must seal with the password of that moment).
// An exception while a lock is held ends the program (the command bodies run as noexcept), so
// no command ever sees a half-changed value.
struct AppState {
  std::mutex open_vault_mutex;
  std::optional<vault::OpenVault> open_vault;  // guarded by open_vault_mutex

  std::mutex master_password_mutex;
  std::optional<std::string> master_password;  // guarded by master_password_mutex
};

}  // namespace qh::app
