#include "app/src/sync/token_seal.h"

#include <sodium.h>

#include <cstdint>
#include <vector>

#include "core/src/text/base64.h"

namespace qh::sync {

namespace {

constexpr std::size_t kNonceSize = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kTagSize = crypto_aead_xchacha20poly1305_ietf_ABYTES;

static_assert(crypto_aead_xchacha20poly1305_ietf_KEYBYTES == SessionKey::kSize);

// Lets libsodium pick its fastest implementations; the primitives work without it as well.
void initialise_sodium() {
  static const int ready = sodium_init();
  (void)ready;
}

const unsigned char* as_bytes(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

}  // namespace

bool is_protected_token(std::string_view stored) {
  return stored.starts_with(kProtectedTokenMarker);
}

std::optional<std::string> seal_token(const SessionKey& key, std::string_view member,
                                      std::string_view token, sys::RandomSource& random) {
  initialise_sodium();
  std::vector<std::uint8_t> sealed(kNonceSize + token.size() + kTagSize);
  if (!random.fill(std::span(sealed.data(), kNonceSize))) return std::nullopt;
  unsigned long long cipher_size = 0;
  crypto_aead_xchacha20poly1305_ietf_encrypt(
      sealed.data() + kNonceSize, &cipher_size, as_bytes(token), token.size(), as_bytes(member),
      member.size(), nullptr, sealed.data(), key.bytes().data());
  return std::string(kProtectedTokenMarker) + text::encode_base64(sealed);
}

std::optional<std::string> open_token(const SessionKey& key, std::string_view member,
                                      std::string_view stored) {
  if (!is_protected_token(stored)) return std::nullopt;
  initialise_sodium();
  const auto sealed = text::decode_base64(stored.substr(kProtectedTokenMarker.size()));
  if (!sealed || sealed->size() < kNonceSize + kTagSize) return std::nullopt;
  const std::size_t cipher_size = sealed->size() - kNonceSize;
  // Opened straight into the result, so the plain token exists in one buffer only.
  std::string token(cipher_size - kTagSize, '\0');
  unsigned long long token_size = 0;
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(token.data()),
                                                 &token_size, nullptr, sealed->data() + kNonceSize,
                                                 cipher_size, as_bytes(member), member.size(),
                                                 sealed->data(), key.bytes().data()) != 0) {
    return std::nullopt;
  }
  return token;
}

}  // namespace qh::sync
