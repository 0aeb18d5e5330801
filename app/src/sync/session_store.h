#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/src/sync/session.h"
#include "app/src/sync/session_key.h"
#include "core/src/sys/random.h"

namespace qh::sync {

inline constexpr const char* kSessionFileName = "sync_session.json";

// The data folder `data_folder` (created with every missing parent) joined with the session
// file's name. Errors: the file system's text when the folder cannot be made.
std::expected<std::filesystem::path, std::string> session_path(
    const std::filesystem::path& data_folder);

// The session file in the data folder that each call names: read and written anew by every
// call, nothing kept in between. Every change of the file (save, delete, load-change-save) runs
// under one process-wide lock, so a sign-out is never undone by a save that loaded the session
// before it.
class SessionStore {
 public:
  SessionStore(KeyStore& keys, sys::RandomSource& random) : keys_(keys), random_(random) {}

  // The stored session, or none when there is no file or it cannot be read, parsed or
  // unprotected. Never an error: an unreadable file means nobody is signed in.
  std::optional<Session> load(const std::filesystem::path& data_folder) const;

  // Protects both tokens (creating the user's key on first use) and replaces the file whole.
  // Errors: the path's, the key store's, or the file system's text; nothing is written then.
  std::expected<void, std::string> save(const std::filesystem::path& data_folder,
                                        const Session& session) const;

  // Removes the file; no file is success.
  std::expected<void, std::string> remove(const std::filesystem::path& data_folder) const;

  // Loads, applies `change` and saves, as one step under the lock. `change` answers false to
  // leave the file as it is (the session is no longer the one the caller meant). The answer
  // is whether the file was written; with no readable session nothing is written.
  std::expected<bool, std::string> update(const std::filesystem::path& data_folder,
                                          const std::function<bool(Session&)>& change) const;

  // update() that sets `last_revision`; no session is success, and no file is created.
  std::expected<void, std::string> set_last_revision(const std::filesystem::path& data_folder,
                                                     std::uint64_t revision) const;

 private:
  std::expected<void, std::string> save_unlocked(const std::filesystem::path& data_folder,
                                                 const Session& session) const;

  KeyStore& keys_;
  sys::RandomSource& random_;
};

// The store of the running program: the key in the user's Secret Service under the schema of
// the application identifier `identifier`, nonces from the system's random source.
std::shared_ptr<const SessionStore> program_session_store(std::string identifier);

}  // namespace qh::sync
