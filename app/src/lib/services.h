#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/src/sync/clock.h"
#include "app/src/sync/session_store.h"
#include "app/src/sync/sync_settings.h"
#include "core/src/sys/random.h"
#include "core/src/vault/kdf.h"

namespace qh::app {

// Writes a whole file so that it holds exactly `bytes` afterwards, or leaves the old one intact;
// errors are the file-system error's display text.
using FileWriter =
    std::function<std::expected<void, std::string>(const std::filesystem::path&, std::string_view)>;

// What the commands reach outside themselves. The program uses the defaults and its own session
// store; tests swap in a fixed clock, a scripted random source or a failing writer.
struct Services {
  sys::RandomSource* random = &sys::system_random();
  const sync::Clock* clock = nullptr;  // nullptr: the system clock
  FileWriter write_file;               // empty: the atomic whole-file write
  vault::KdfParams new_vault_costs = vault::kDefaultKdfParams;
  // The account service and the cloud vault API.
  sync::ServiceEndpoints endpoints;
  // The sign-in's browser and its wait; an empty opener runs xdg-open.
  sync::SignInOptions sign_in;
  // The session file's store, which every sign-in and sync command needs: for the program the
  // key in the user's keyring under its identifier (sync::program_session_store).
  std::shared_ptr<const sync::SessionStore> sessions;
  // What goes beside the state when the vault is locked, once the lock is done: the window
  // withdraws what the page copied to the clipboard. Empty: nothing (devhost has no clipboard).
  std::function<void()> after_lock;

  std::uint64_t now() const;
  const sync::Clock& clock_or_system() const;
  std::expected<void, std::string> write(const std::filesystem::path& path,
                                         std::string_view bytes) const;
};

}  // namespace qh::app
