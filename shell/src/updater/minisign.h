#pragma once

#include <sodium.h>

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace qh::shell {

using MinisignKeyId = std::array<std::uint8_t, 8>;

// A minisign public key: its id and the Ed25519 key.
struct MinisignPublicKey {
  MinisignKeyId key_id{};
  std::array<std::uint8_t, 32> key{};
};

// A minisign signature: over the file itself ("Ed") or over its BLAKE2b-512 hash ("ED"), and the
// global signature that binds the trusted comment to it.
struct MinisignSignature {
  bool prehashed = false;
  MinisignKeyId key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, 64> global_signature{};
};

// Both take the standard Base64 (with padding) of the file's whole text, the form in which the
// updater's settings and the update manifest carry them.
std::expected<MinisignPublicKey, std::string> parse_minisign_public_key(std::string_view base64);
std::expected<MinisignSignature, std::string> parse_minisign_signature(std::string_view base64);

// The key id as minisign prints it: 16 upper-case hex digits, most significant byte first.
std::string key_id_text(const MinisignKeyId& id);

// Checks a file against a signature while its bytes arrive: a pre-hashed signature needs only
// the stream; a plain one needs the whole file again at the end.
class MinisignVerifier {
 public:
  // Fails when the signature names another key than `key`.
  static std::expected<MinisignVerifier, std::string> start(const MinisignPublicKey& key,
                                                            MinisignSignature signature);

  void update(std::span<const std::uint8_t> chunk);

  // `whole_file` is every byte given to update(), in order. Checks the file's signature, then the
  // global signature over the signature and the trusted comment.
  std::expected<void, std::string> finish(std::span<const std::uint8_t> whole_file);

 private:
  MinisignVerifier(const MinisignPublicKey& key, MinisignSignature signature);

  MinisignPublicKey key_;
  MinisignSignature signature_;
  crypto_generichash_state hash_{};
};

}  // namespace qh::shell
