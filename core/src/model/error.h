#pragma once

#include <cstdint>
#include <string>

namespace qh::vault {

// The one error type of the vault core. Every variant has a fixed German display text; the
// three that carry a value append its text to a fixed prefix.
class VaultError {
 public:
  enum class Kind : std::uint8_t {
    WrongPasswordOrCorrupt,
    Crypto,
    UnsupportedFormat,
    Serialization,
    Encoding,
    RandomUnavailable,
    InvalidTotpSecret,
    NotFound,
  };

  static VaultError wrong_password_or_corrupt() { return VaultError(Kind::WrongPasswordOrCorrupt); }
  // `reason`: the key-derivation function's English description of why it refused.
  static VaultError crypto(std::string reason) {
    return VaultError(Kind::Crypto, std::move(reason));
  }
  static VaultError unsupported_format() { return VaultError(Kind::UnsupportedFormat); }
  // `json_error`: the display text of the JSON layer's error.
  static VaultError serialization(std::string json_error) {
    return VaultError(Kind::Serialization, std::move(json_error));
  }
  static VaultError encoding(std::string what) {
    return VaultError(Kind::Encoding, std::move(what));
  }
  // "erwartete N Bytes": a decoded value of the wrong length.
  static VaultError encoding_expected_bytes(std::size_t expected);
  static VaultError random_unavailable() { return VaultError(Kind::RandomUnavailable); }
  static VaultError invalid_totp_secret() { return VaultError(Kind::InvalidTotpSecret); }
  static VaultError not_found() { return VaultError(Kind::NotFound); }

  Kind kind() const { return kind_; }
  // The carried text of Crypto, Serialization and Encoding; empty for the other variants.
  const std::string& detail() const { return detail_; }
  // The display text shown to the user (or replaced by the caller).
  std::string message() const;

  bool operator==(const VaultError&) const = default;

 private:
  explicit VaultError(Kind kind, std::string detail = {})
      : kind_(kind), detail_(std::move(detail)) {}

  Kind kind_;
  std::string detail_;
};

}  // namespace qh::vault
