#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/src/json/value.h"

namespace qh::sync {

// The token endpoint's reply, for the code exchange and the refresh alike.
struct TokenResp {
  std::string access_token;
  std::string refresh_token;  // empty when the reply has none
  std::int64_t expires_in = 0;

  TokenResp() = default;
  TokenResp(const TokenResp&) = delete;
  TokenResp& operator=(const TokenResp&) = delete;
  TokenResp(TokenResp&&) = default;
  TokenResp& operator=(TokenResp&&) = default;
  ~TokenResp();
};

// By the record rules (record name `TokenResp`): `access_token` required, other members
// skipped, a repeated or mistyped member (a null `refresh_token` included) rejects the reply, and
// so does an access token that cannot be sent in a header (a control byte other than the tab).
std::optional<TokenResp> read_token_resp(std::string_view body);

// The meta request's reply; both members required.
struct MetaResp {
  bool exists = false;
  std::uint64_t revision = 0;
};
std::optional<MetaResp> read_meta_resp(std::string_view body);

// A "revision" member that is a JSON integer from 0 to 2^64 - 1; 0 for anything else, and for
// a reply that is no object.
std::uint64_t reply_revision(const json::Value& reply);

// The download reply's "blob" when it is a JSON string, else the empty text.
std::string reply_blob(const json::Value& reply);

// Who signed in, from the userinfo reply: `sub` must be a non-empty string; the display name
// is the first of `name`, `preferred_username` and `mcname` that is a string.
struct AccountIdentity {
  std::string sub;
  std::string name;
};
inline constexpr std::string_view kDefaultDisplayName = "Lumetra-Nutzer";
std::optional<AccountIdentity> read_account_identity(const json::Value& reply);

}  // namespace qh::sync
