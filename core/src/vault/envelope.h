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

// XChaCha20-Poly1305, the program's one authenticated cipher: the vault's data key and payload
// (seal and unseal: no associated data, a fresh random nonce per call) and the session's tokens
// (seal_into and unseal_into, on the caller's buffers, bound to the member they are stored in).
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

// Seals `plaintext` under `key` and `nonce` with `associated` bound to it (authenticated, not
// sealed) into `sealed`, which holds plaintext.size() + kTagBytes bytes: the ciphertext, then
// the tag. False, with nothing written, for a plaintext at or beyond kSealLimitBytes or a buffer
// of another size.
bool seal_into(const sys::SecretKey& key, std::span<const std::uint8_t, kNonceBytes> nonce,
               std::span<const std::uint8_t> plaintext, std::span<const std::uint8_t> associated,
               std::span<std::uint8_t> sealed);

// Opens what seal_into wrote into `plaintext`, which holds sealed.size() - kTagBytes bytes.
// False for buffers of other sizes, and when `sealed` does not authenticate under `key`, `nonce`
// and `associated`; `plaintext` then holds nothing of it.
bool unseal_into(const sys::SecretKey& key, std::span<const std::uint8_t, kNonceBytes> nonce,
                 std::span<const std::uint8_t> sealed, std::span<const std::uint8_t> associated,
                 std::span<std::uint8_t> plaintext);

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
