#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "core/src/model/error.h"
#include "core/src/sys/random.h"
#include "core/src/sys/secret_key.h"

// XChaCha20-Poly1305 with empty associated data: one sealed byte string per call, each under a
// fresh random nonce.
namespace qh::vault {

inline constexpr std::size_t kNonceBytes = 24;
inline constexpr std::size_t kTagBytes = 16;
// The cipher refuses plaintexts of this length and more.
inline constexpr std::uint64_t kSealLimitBytes = (std::uint64_t{1} << 38) - 64;

using Nonce = std::array<std::uint8_t, kNonceBytes>;

struct Sealed {
  std::vector<std::uint8_t> ciphertext;  // the plaintext's length, then the 16-byte tag
  Nonce nonce{};
};

// RandomUnavailable when no nonce can be drawn; WrongPasswordOrCorrupt for a plaintext at or
// beyond kSealLimitBytes.
std::expected<Sealed, VaultError> seal(const sys::SecretKey& key,
                                       std::span<const std::uint8_t> plaintext,
                                       sys::RandomSource& random = sys::system_random());

// WrongPasswordOrCorrupt for a nonce that is not 24 bytes, a ciphertext shorter than its tag or
// one that does not authenticate; which of these is not told.
std::expected<std::vector<std::uint8_t>, VaultError> unseal(
    const sys::SecretKey& key, std::span<const std::uint8_t> nonce,
    std::span<const std::uint8_t> ciphertext);

}  // namespace qh::vault
