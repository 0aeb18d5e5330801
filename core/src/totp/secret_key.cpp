#include "core/src/totp/secret.h"

#include "core/src/sys/wipe.h"

namespace qh::totp {

SecretKey& SecretKey::operator=(SecretKey&& other) noexcept {
  if (this != &other) {
    wipe();
    bytes_ = std::move(other.bytes_);
  }
  return *this;
}

SecretKey::~SecretKey() {
  wipe();
}

void SecretKey::wipe() {
  sys::wipe(bytes_.data(), bytes_.size());
}

}  // namespace qh::totp
