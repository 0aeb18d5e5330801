#pragma once

#include <string>
#include <string_view>

#include "harness/base64_text.h"

namespace qh::testing {

// The updater's `pubkey` setting for a minisign public-key file whose key line holds
// `key_bytes`: the Base64 of the whole two-line file.
inline std::string minisign_pubkey(std::string_view key_bytes) {
  return base64("untrusted comment: minisign public key 0123456789ABCDEF\n" + base64(key_bytes) +
                "\n");
}

// A key of the right form: "Ed", an 8-byte key id and a 32-byte Ed25519 key.
inline const std::string kGoodMinisignKey = minisign_pubkey("Ed" + std::string(40, '\x11'));

}  // namespace qh::testing
