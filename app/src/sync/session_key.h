#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "core/src/sys/secret_key.h"

namespace qh::sync {

// The per-user key that seals the session tokens. Wiped when it goes away, and when its bytes
// move into another key; never copied.
using SessionKey = sys::SecretKey;

// Where the key is kept between runs. Errors are the keeping facility's own texts.
class KeyStore {
 public:
  // Held while a first key is looked for once more, made and stored.
  class CreationLock {
   public:
    virtual ~CreationLock() = default;
  };

  virtual ~KeyStore() = default;
  // The stored key, or none when the store holds none yet.
  virtual std::expected<std::optional<SessionKey>, std::string> find() = 0;
  virtual std::expected<void, std::string> store(const SessionKey& key) = 0;
  // Keeps other programs of this user from making a first key at the same time, so that two
  // that save at once end with one key that both can read. A store that only this process
  // reaches needs none.
  virtual std::unique_ptr<CreationLock> lock_for_creation() { return nullptr; }
};

}  // namespace qh::sync
