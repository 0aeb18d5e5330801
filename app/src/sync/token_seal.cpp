#include "app/src/sync/token_seal.h"

#include <cstdint>
#include <span>
#include <vector>

#include "core/src/text/base64.h"
#include "core/src/vault/envelope.h"

namespace qh::sync {

namespace {

using vault::kNonceBytes;
using vault::kTagBytes;

std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

bool is_protected_token(std::string_view stored) {
  return stored.starts_with(kProtectedTokenMarker);
}

std::optional<std::string> seal_token(const SessionKey& key, std::string_view member,
                                      std::string_view token, sys::RandomSource& random) {
  std::vector<std::uint8_t> sealed(kNonceBytes + token.size() + kTagBytes);
  const std::span<std::uint8_t> bytes(sealed);
  const std::span<std::uint8_t, kNonceBytes> nonce = bytes.first<kNonceBytes>();
  if (!random.fill(nonce)) return std::nullopt;
  if (!vault::seal_into(key, nonce, as_bytes(token), as_bytes(member),
                        bytes.subspan(kNonceBytes))) {
    return std::nullopt;
  }
  return std::string(kProtectedTokenMarker) + text::encode_base64(sealed);
}

std::optional<std::string> open_token(const SessionKey& key, std::string_view member,
                                      std::string_view stored) {
  if (!is_protected_token(stored)) return std::nullopt;
  const auto sealed = text::decode_base64(stored.substr(kProtectedTokenMarker.size()));
  if (!sealed || sealed->size() < kNonceBytes + kTagBytes) return std::nullopt;
  const std::span<const std::uint8_t> bytes(*sealed);
  // Opened straight into the result, so the plain token exists in one buffer only.
  std::string token(bytes.size() - kNonceBytes - kTagBytes, '\0');
  if (!vault::unseal_into(key, bytes.first<kNonceBytes>(), bytes.subspan(kNonceBytes),
                          as_bytes(member),
                          {reinterpret_cast<std::uint8_t*>(token.data()), token.size()})) {
    return std::nullopt;
  }
  return token;
}

}  // namespace qh::sync
