#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qh::vault {

// What an entry is. The kind does not constrain which payloads an entry carries.
enum class ItemKind : std::uint8_t { Login, Totp, Note, Card };

// The HMAC hash of a one-time code.
enum class TotpAlgorithm : std::uint8_t { Sha1, Sha256, Sha512 };

struct CustomField {
  std::string name;
  std::string value;
  bool hidden = false;

  bool operator==(const CustomField&) const = default;
};

struct LoginData {
  std::string username;
  std::string email;
  std::string password;
  std::string url;
  std::string notes;
  std::vector<CustomField> custom_fields;

  bool operator==(const LoginData&) const = default;
};

// RFC 6238 parameters as stored; `digits` and `period` are clamped only while a code is computed.
struct TotpData {
  std::string secret;  // Base32 as entered or imported
  std::string issuer;
  std::string account;
  TotpAlgorithm algorithm = TotpAlgorithm::Sha1;
  std::uint32_t digits = 6;
  std::uint64_t period = 30;

  bool operator==(const TotpData&) const = default;
};

struct Item {
  std::string id;  // empty in a new entry until the vault assigns a UUID
  ItemKind kind = ItemKind::Login;
  std::string title;
  bool favorite = false;
  std::optional<std::string> folder;
  std::optional<LoginData> login;
  std::optional<TotpData> totp;
  std::optional<std::string> note;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;

  bool operator==(const Item&) const = default;
};

// The sealed content of a vault.
struct VaultData {
  std::vector<Item> items;
  std::vector<std::string> folders;

  bool operator==(const VaultData&) const = default;
};

}  // namespace qh::vault
