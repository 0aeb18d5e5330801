#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace qh::shell {

// The updater's settings: where the update manifest is asked for, and the minisign public key
// that a downloaded update must be signed with.
struct UpdaterSettings {
  std::vector<std::string> endpoints;
  std::string pubkey;  // Base64 of the two-line minisign public-key file
};

inline constexpr std::size_t kMinisignPublicKeyBase64Length = 152;

// The settings from their JSON object, or why they are unusable: no endpoint, an endpoint that
// is not https, or a key that is not the 152-character Base64 of a minisign Ed25519 public-key
// file. The configuration generator refuses a document with these, the updater plugin a start.
std::expected<UpdaterSettings, std::string> parse_updater_settings(std::string_view json);

}  // namespace qh::shell
