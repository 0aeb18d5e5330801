#pragma once

#include <string>

#include "app/src/sync/session_key.h"

namespace qh::sync {

// Keeps the session key in the user's keyring through the Secret Service: one item of the
// schema "<identifier>.session-key" with the attribute purpose = "session-tokens", in the
// default collection, holding the key as standard Base64. Errors are libsecret's own texts.
class SecretServiceKeyStore final : public KeyStore {
 public:
  explicit SecretServiceKeyStore(std::string identifier);

  std::expected<std::optional<SessionKey>, std::string> find() override;
  std::expected<void, std::string> store(const SessionKey& key) override;
  // An exclusive lock on a file of this schema in the user's runtime folder.
  std::unique_ptr<CreationLock> lock_for_creation() override;

  const std::string& schema_name() const { return schema_name_; }

 private:
  std::string schema_name_;
};

inline constexpr const char* kSessionKeyAttribute = "purpose";
inline constexpr const char* kSessionKeyPurpose = "session-tokens";

}  // namespace qh::sync
