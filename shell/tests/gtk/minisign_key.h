#pragma once

#include <glib.h>

#include <string>
#include <string_view>

namespace qh::testing {

inline std::string base64(std::string_view bytes) {
  gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string out(text);
  g_free(text);
  return out;
}

// The updater's `pubkey` setting for a minisign public-key file whose key line holds
// `key_bytes`: the Base64 of the whole two-line file.
inline std::string minisign_pubkey(std::string_view key_bytes) {
  return base64("untrusted comment: minisign public key 0123456789ABCDEF\n" + base64(key_bytes) +
                "\n");
}

// A key of the right form: "Ed", an 8-byte key id and a 32-byte Ed25519 key.
inline const std::string kGoodMinisignKey = minisign_pubkey("Ed" + std::string(40, '\x11'));

}  // namespace qh::testing
