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

bool seal_into(const sys::SecretKey& key, std::span<const std::uint8_t, kNonceBytes> nonce,
               std::span<const std::uint8_t> plaintext, std::span<const std::uint8_t> associated,
               std::span<std::uint8_t> sealed) {
  // The library aborts the process on a longer plaintext instead of failing.
  if (plaintext.size() >= kSealLimitBytes || sealed.size() != plaintext.size() + kTagBytes) {
    return false;
  }
  ensure_sodium();
  return crypto_aead_xchacha20poly1305_ietf_encrypt(
             sealed.data(), nullptr, plaintext.data(), plaintext.size(), associated.data(),
             associated.size(), nullptr, nonce.data(), key.data()) == 0;
}

bool unseal_into(const sys::SecretKey& key, std::span<const std::uint8_t, kNonceBytes> nonce,
                 std::span<const std::uint8_t> sealed, std::span<const std::uint8_t> associated,
                 std::span<std::uint8_t> plaintext) {
  if (sealed.size() < kTagBytes || plaintext.size() != sealed.size() - kTagBytes) return false;
  ensure_sodium();
  return crypto_aead_xchacha20poly1305_ietf_decrypt(
             plaintext.data(), nullptr, nullptr, sealed.data(), sealed.size(), associated.data(),
             associated.size(), nonce.data(), key.data()) == 0;
}

std::expected<Sealed, VaultError> seal(const sys::SecretKey& key,
                                       std::span<const std::uint8_t> plaintext,
                                       sys::RandomSource& random) {
  Sealed sealed;
  if (!random.fill(sealed.nonce)) return std::unexpected(VaultError::random_unavailable());
  // Before the buffer is sized for it.
  if (plaintext.size() >= kSealLimitBytes) {
    return std::unexpected(VaultError::wrong_password_or_corrupt());
  }
  sealed.ciphertext.resize(plaintext.size() + kTagBytes);
  if (!seal_into(key, sealed.nonce, plaintext, {}, sealed.ciphertext)) {
    return std::unexpected(VaultError::wrong_password_or_corrupt());
  }
  return sealed;
}

std::expected<std::vector<std::uint8_t>, VaultError> unseal(
    const sys::SecretKey& key, std::span<const std::uint8_t> nonce,
    std::span<const std::uint8_t> ciphertext) {
  if (nonce.size() != kNonceBytes || ciphertext.size() < kTagBytes) {
    return std::unexpected(VaultError::wrong_password_or_corrupt());
  }
  std::vector<std::uint8_t> plaintext(ciphertext.size() - kTagBytes);
  if (!unseal_into(key, nonce.first<kNonceBytes>(), ciphertext, {}, plaintext)) {
    return std::unexpected(VaultError::wrong_password_or_corrupt());
  }
  return plaintext;
}

}  // namespace qh::vault
