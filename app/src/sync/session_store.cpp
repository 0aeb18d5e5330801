#include "app/src/sync/session_store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "app/src/files/data_dir.h"
#include "app/src/files/whole_file.h"
#include "app/src/sync/secret_service.h"
#include "app/src/sync/session_json.h"
#include "app/src/sync/token_seal.h"
#include "core/src/model/error.h"
#include "platform/src/os_error.h"

namespace qh::sync {

namespace {

constexpr std::string_view kAccessMember = "access_token";
constexpr std::string_view kRefreshMember = "refresh_token";

// One lock for the one session file of this user, whichever store object touches it.
std::mutex& session_file_mutex() {
  static std::mutex mutex;
  return mutex;
}

// A stored token member as the plain token: a plain value stays as it is, a protected one must
// open under the user's key.
std::optional<std::string> readable_token(std::optional<SessionKey>& key, bool& key_looked_up,
                                          KeyStore& keys, std::string_view member,
                                          std::string& stored) {
  if (!is_protected_token(stored)) return std::move(stored);
  if (!key_looked_up) {
    key_looked_up = true;
    if (auto found = keys.find()) key = std::move(*found);
  }
  if (!key) return std::nullopt;
  return open_token(*key, member, stored);
}

std::expected<std::string, std::string> stored_token(const SessionKey& key, std::string_view member,
                                                     std::string_view token,
                                                     sys::RandomSource& random) {
  // An empty token is no secret; it stays the empty string.
  if (token.empty()) return std::string();
  auto sealed = seal_token(key, member, token, random);
  if (!sealed) return std::unexpected(vault::VaultError::random_unavailable().message());
  return std::move(*sealed);
}

// The user's key, made and stored on first use.
std::expected<SessionKey, std::string> key_for_saving(KeyStore& keys, sys::RandomSource& random) {
  auto found = keys.find();
  if (!found) return std::unexpected(std::move(found.error()));
  if (*found) return std::move(**found);
  // Another program may be making the first key right now: look again once it is done.
  const std::unique_ptr<KeyStore::CreationLock> creating = keys.lock_for_creation();
  found = keys.find();
  if (!found) return std::unexpected(std::move(found.error()));
  if (*found) return std::move(**found);
  SessionKey key;
  if (!random.fill(key.bytes())) {
    return std::unexpected(vault::VaultError::random_unavailable().message());
  }
  if (auto stored = keys.store(key); !stored) return std::unexpected(std::move(stored.error()));
  return key;
}

}  // namespace

std::expected<std::filesystem::path, std::string> session_path(
    const std::filesystem::path& data_folder) {
  return files::data_file_path(data_folder, kSessionFileName);
}

std::optional<Session> SessionStore::load(const std::filesystem::path& data_folder) const {
  auto path = session_path(data_folder);
  if (!path) return std::nullopt;
  auto text = files::read_text_file(*path);
  if (!text) return std::nullopt;
  auto parsed = session_from_json(*text);
  if (!parsed) return std::nullopt;

  std::optional<SessionKey> key;
  bool key_looked_up = false;
  auto access = readable_token(key, key_looked_up, keys_, kAccessMember, parsed->access_token);
  if (!access) return std::nullopt;
  auto refresh = readable_token(key, key_looked_up, keys_, kRefreshMember, parsed->refresh_token);
  if (!refresh) return std::nullopt;
  parsed->access_token = std::move(*access);
  parsed->refresh_token = std::move(*refresh);
  return std::move(*parsed);
}

std::expected<void, std::string> SessionStore::save(const std::filesystem::path& data_folder,
                                                    const Session& session) const {
  std::lock_guard lock(session_file_mutex());
  return save_unlocked(data_folder, session);
}

std::expected<void, std::string> SessionStore::save_unlocked(
    const std::filesystem::path& data_folder, const Session& session) const {
  auto path = session_path(data_folder);
  if (!path) return std::unexpected(std::move(path.error()));
  auto key = key_for_saving(keys_, random_);
  if (!key) return std::unexpected(std::move(key.error()));

  auto access = stored_token(*key, kAccessMember, session.access_token, random_);
  if (!access) return std::unexpected(std::move(access.error()));
  auto refresh = stored_token(*key, kRefreshMember, session.refresh_token, random_);
  if (!refresh) return std::unexpected(std::move(refresh.error()));
  // Built without a copy of the plain tokens.
  const Session stored{session.sub,         session.name,       std::move(*access),
                       std::move(*refresh), session.expires_at, session.last_revision};
  return files::write_file_atomically(*path, session_to_json(stored));
}

std::expected<void, std::string> SessionStore::remove(
    const std::filesystem::path& data_folder) const {
  std::lock_guard lock(session_file_mutex());
  auto path = session_path(data_folder);
  if (!path) return std::unexpected(std::move(path.error()));
  struct stat info{};
  if (::lstat(path->c_str(), &info) != 0) return {};
  if (::unlink(path->c_str()) != 0) return std::unexpected(platform::os_error_text(errno));
  return {};
}

std::expected<bool, std::string> SessionStore::update(
    const std::filesystem::path& data_folder, const std::function<bool(Session&)>& change) const {
  std::lock_guard lock(session_file_mutex());
  auto session = load(data_folder);
  if (!session || !change(*session)) return false;
  if (auto saved = save_unlocked(data_folder, *session); !saved) {
    return std::unexpected(std::move(saved.error()));
  }
  return true;
}

std::expected<void, std::string> SessionStore::set_last_revision(
    const std::filesystem::path& data_folder, std::uint64_t revision) const {
  auto updated = update(data_folder, [revision](Session& session) {
    session.last_revision = revision;
    return true;
  });
  if (!updated) return std::unexpected(std::move(updated.error()));
  return {};
}

namespace {

// The program's store and the key store it reads its key from, alive as long as the store.
struct ProgramSessionStore {
  explicit ProgramSessionStore(std::string identifier) : keys(std::move(identifier)) {}
  SecretServiceKeyStore keys;
  SessionStore store{keys, sys::system_random()};
};

}  // namespace

std::shared_ptr<const SessionStore> program_session_store(std::string identifier) {
  auto owner = std::make_shared<ProgramSessionStore>(std::move(identifier));
  return std::shared_ptr<const SessionStore>(owner, &owner->store);
}

}  // namespace qh::sync
