#include "app/src/sync/session_key.h"

#include <sodium.h>

namespace qh::sync {

SessionKey::SessionKey(SessionKey&& other) noexcept : bytes_(other.bytes_) {
  sodium_memzero(other.bytes_.data(), other.bytes_.size());
}

SessionKey& SessionKey::operator=(SessionKey&& other) noexcept {
  if (this != &other) {
    bytes_ = other.bytes_;
    sodium_memzero(other.bytes_.data(), other.bytes_.size());
  }
  return *this;
}

SessionKey::~SessionKey() {
  sodium_memzero(bytes_.data(), bytes_.size());
}

}  // namespace qh::sync
