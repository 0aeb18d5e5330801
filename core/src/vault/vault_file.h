#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "core/src/json/error.h"
#include "core/src/json/reader.h"

// The records of the vault file (which is also the cloud copy), as they stand in the JSON: the
// Base64 fields are kept as text here and decoded by the unlock, in its order of checks.
namespace qh::vault {

inline constexpr std::string_view kFormatWord = "quillhaven";
inline constexpr std::uint32_t kFormatVersion = 1;
inline constexpr std::string_view kKdfAlgorithm = "argon2id";

struct KdfHeader {
  std::string algo;  // never examined on reading
  std::uint32_t m_cost = 0;
  std::uint32_t t_cost = 0;
  std::uint32_t p_cost = 0;
  std::string salt;  // Base64 of 16 bytes

  bool operator==(const KdfHeader&) const = default;
};

struct Blob {
  std::string nonce;  // Base64 of 24 bytes
  std::string ct;     // Base64 of the ciphertext with its tag

  bool operator==(const Blob&) const = default;
};

struct VaultFile {
  std::string format;
  std::uint32_t version = 0;
  KdfHeader kdf;
  Blob wrapped_key;
  Blob vault;
  std::uint64_t revision = 0;  // 0 when the file has none

  bool operator==(const VaultFile&) const = default;
};

// Compact JSON, keys in declaration order, every key present.
void write_kdf_header_json(std::string& out, const KdfHeader& header);
void write_blob_json(std::string& out, const Blob& blob);
void write_vault_file_json(std::string& out, const VaultFile& file);

std::expected<KdfHeader, json::Error> read_kdf_header_json(json::Reader& r);
std::expected<Blob, json::Error> read_blob_json(json::Reader& r);
std::expected<VaultFile, json::Error> read_vault_file_json(json::Reader& r);

// A whole file: one value, then only white space.
std::expected<VaultFile, json::Error> read_vault_file_document(std::string_view text);

}  // namespace qh::vault
