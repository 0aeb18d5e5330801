#include "core/src/totp/code.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>
#include <climits>
#include <cstddef>

#include "core/src/sys/wipe.h"
#include "core/src/totp/secret.h"

namespace qh::totp {
namespace {

using vault::TotpAlgorithm;
using vault::VaultError;

const EVP_MD* digest_of(TotpAlgorithm algorithm) {
  switch (algorithm) {
    case TotpAlgorithm::Sha256:
      return EVP_sha256();
    case TotpAlgorithm::Sha512:
      return EVP_sha512();
    case TotpAlgorithm::Sha1:
      break;
  }
  return EVP_sha1();
}

std::uint32_t clamped_digits(std::uint32_t digits) {
  if (digits <= 6) return 6;
  if (digits >= 8) return 8;
  return digits;
}

std::uint64_t effective_period(std::uint64_t period) {
  return period == 0 ? 1 : period;
}

}  // namespace

std::expected<std::string, VaultError> compute_totp(std::string_view secret, std::uint64_t time,
                                                    std::uint64_t period, std::uint32_t digits,
                                                    TotpAlgorithm algorithm) {
  const auto key = decode_secret(secret);
  if (!key) return std::unexpected(key.error());
  const auto key_bytes = key->bytes();
  // HMAC takes the key length as an int; no secret a person enters comes near that size.
  if (key_bytes.size() > INT_MAX) return std::unexpected(VaultError::invalid_totp_secret());

  std::uint64_t counter = time / effective_period(period);
  std::array<unsigned char, 8> message{};
  for (std::size_t i = message.size(); i-- > 0;) {
    message[i] = static_cast<unsigned char>(counter & 0xFF);
    counter >>= 8;
  }

  // A non-null pointer for the empty key: HMAC pads it with zeros like any short key.
  static const unsigned char empty_key = 0;
  const unsigned char* key_data = key_bytes.empty() ? &empty_key : key_bytes.data();
  std::array<unsigned char, EVP_MAX_MD_SIZE> mac{};
  unsigned int mac_length = 0;
  if (HMAC(digest_of(algorithm), key_data, static_cast<int>(key_bytes.size()), message.data(),
           message.size(), mac.data(), &mac_length) == nullptr ||
      mac_length < 20) {
    // libcrypto fails here only when it cannot allocate; the core has no error for that and
    // a code cannot be made without the MAC.
    return std::unexpected(VaultError::invalid_totp_secret());
  }

  const std::size_t offset = mac[mac_length - 1] & 0x0F;
  const std::uint32_t truncated = (static_cast<std::uint32_t>(mac[offset] & 0x7F) << 24) |
                                  (static_cast<std::uint32_t>(mac[offset + 1]) << 16) |
                                  (static_cast<std::uint32_t>(mac[offset + 2]) << 8) |
                                  static_cast<std::uint32_t>(mac[offset + 3]);
  sys::wipe(mac.data(), mac.size());

  const std::uint32_t width = clamped_digits(digits);
  std::uint32_t modulus = 1;
  for (std::uint32_t i = 0; i < width; ++i) modulus *= 10;
  std::uint32_t value = truncated % modulus;

  std::string code(width, '0');
  for (std::size_t i = width; i-- > 0 && value != 0;) {
    code[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return code;
}

std::uint64_t seconds_remaining_in_period(std::uint64_t time, std::uint64_t period) {
  const std::uint64_t p = effective_period(period);
  return p - time % p;
}

}  // namespace qh::totp
