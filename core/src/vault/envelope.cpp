#include "core/src/vault/envelope.h"

#include <sodium.h>

namespace qh::vault {
namespace {

// Picks the fastest implementations of the running processor; safe to call from any thread.
void ensure_sodium() {
  static const bool ready = sodium_init() >= 0;
  (void)ready;
}

}  // namespace

static_assert(kNonceBytes == crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
static_assert(kTagBytes == crypto_aead_xchacha20poly1305_ietf_ABYTES);
static_assert(sys::SecretKey::kSize == crypto_aead_xchacha20poly1305_ietf_KEYBYTES);

std::expected<Sealed, VaultError> seal(const sys::SecretKey& key,
                                       std::span<const std::uint8_t> plaintext,
                                       sys::RandomSource& random) {
  ensure_sodium();
  Sealed sealed;
  if (!random.fill(sealed.nonce)) return std::unexpected(VaultError::random_unavailable());
  if (plaintext.size() >= kSealLimitBytes) {
    return std::unexpected(VaultError::wrong_password_or_corrupt());
  }
  sealed.ciphertext.resize(plaintext.size() + kTagBytes);
  unsigned long long written = 0;
  if (crypto_aead_xchacha20poly1305_ietf_encrypt(sealed.ciphertext.data(), &written,
                                                 plaintext.data(), plaintext.size(), nullptr, 0,
                                                 nullptr, sealed.nonce.data(), key.data()) != 0) {
    return std::unexpected(VaultError::wrong_password_or_corrupt());
  }
  sealed.ciphertext.resize(written);
  return sealed;
}

std::expected<std::vector<std::uint8_t>, VaultError> unseal(
    const sys::SecretKey& key, std::span<const std::uint8_t> nonce,
    std::span<const std::uint8_t> ciphertext) {
  if (nonce.size() != kNonceBytes) return std::unexpected(VaultError::wrong_password_or_corrupt());
  ensure_sodium();
  if (ciphertext.size() < kTagBytes) {
    return std::unexpected(VaultError::wrong_password_or_corrupt());
  }
  std::vector<std::uint8_t> plaintext(ciphertext.size() - kTagBytes);
  unsigned long long written = 0;
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(plaintext.data(), &written, nullptr,
                                                 ciphertext.data(), ciphertext.size(), nullptr, 0,
                                                 nonce.data(), key.data()) != 0) {
    return std::unexpected(VaultError::wrong_password_or_corrupt());
  }
  plaintext.resize(written);
  return plaintext;
}

}  // namespace qh::vault
