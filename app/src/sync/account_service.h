#pragma once

#include <cstdint>
#include <string_view>

namespace qh::sync {

// The program's registration at the account service Lumetra: a public client (no secret)
// that receives the authorization code on the loopback address.
inline constexpr std::string_view CLIENT_ID = "quillhaven";
inline constexpr std::uint16_t LOOPBACK_PORT = 43117;
inline constexpr std::string_view REDIRECT_URI = "http://127.0.0.1:43117/callback";
inline constexpr std::string_view SCOPE = "openid profile";

// The maker's services. devhost and the tests pass other base URLs through the same parameters.
inline constexpr std::string_view ACCOUNT_BASE_URL = "https://account.lumetra.app";
inline constexpr std::string_view VAULT_API_BASE_URL = "https://api.lumetra.app/vault";

}  // namespace qh::sync
