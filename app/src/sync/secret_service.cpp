#include "app/src/sync/secret_service.h"

#include <libsecret/secret.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "core/src/sys/wipe.h"
#include "core/src/text/base64.h"

namespace qh::sync {

namespace {

constexpr const char* kLabel = "Quillhaven – Schlüssel der Lumetra-Sitzung";

SecretSchema schema_named(const std::string& name) {
  SecretSchema schema{};
  schema.name = name.c_str();
  schema.flags = SECRET_SCHEMA_NONE;
  schema.attributes[0].name = kSessionKeyAttribute;
  schema.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
  return schema;  // the zeroed attribute after the last one ends the list
}

std::string take_message(GError* error) {
  std::string message = error && error->message ? error->message : "Secret Service error";
  if (error) g_error_free(error);
  return message;
}

// flock(2) on a file that stays in place; released when the descriptor is closed.
class FileLock final : public KeyStore::CreationLock {
 public:
  explicit FileLock(int fd) : fd_(fd) {}
  ~FileLock() override { ::close(fd_); }

 private:
  int fd_;
};

}  // namespace

SecretServiceKeyStore::SecretServiceKeyStore(std::string identifier)
    : schema_name_(std::move(identifier) + ".session-key") {}

std::expected<std::optional<SessionKey>, std::string> SecretServiceKeyStore::find() {
  const SecretSchema schema = schema_named(schema_name_);
  GError* error = nullptr;
  gchar* encoded = secret_password_lookup_nonpageable_sync(
      &schema, nullptr, &error, kSessionKeyAttribute, kSessionKeyPurpose, nullptr);
  if (error) {
    if (encoded) secret_password_free(encoded);
    return std::unexpected(take_message(error));
  }
  if (!encoded) return std::optional<SessionKey>();

  SessionKey key;
  const bool whole = text::decode_base64_into(encoded, key.bytes());
  secret_password_free(encoded);  // wipes the text before freeing it
  // A stored value that is no key of ours is as good as none: tokens sealed under it cannot be
  // opened, and the next save replaces it.
  if (!whole) return std::optional<SessionKey>();
  return std::optional<SessionKey>(std::move(key));
}

std::unique_ptr<KeyStore::CreationLock> SecretServiceKeyStore::lock_for_creation() {
  // The runtime folder is the user's own (mode 0700); glib falls back to the cache folder.
  const std::filesystem::path path =
      std::filesystem::path(g_get_user_runtime_dir()) / (schema_name_ + ".lock");
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  // Without the lock file the key is made unguarded, as by a single program.
  if (fd < 0) return nullptr;
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) {
      ::close(fd);
      return nullptr;
    }
  }
  return std::make_unique<FileLock>(fd);
}

std::expected<void, std::string> SecretServiceKeyStore::store(const SessionKey& key) {
  const SecretSchema schema = schema_named(schema_name_);
  std::string encoded = text::encode_base64(key.bytes());
  GError* error = nullptr;
  const gboolean stored = secret_password_store_sync(
      &schema, SECRET_COLLECTION_DEFAULT, kLabel, encoded.c_str(), nullptr, &error,
      kSessionKeyAttribute, kSessionKeyPurpose, nullptr);
  sys::wipe(encoded);
  if (!stored || error) return std::unexpected(take_message(error));
  return {};
}

}  // namespace qh::sync
