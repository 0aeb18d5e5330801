#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "app/src/sync/account_service.h"

namespace qh::sync {

// Opens a URL in the user's browser; the error is the opener's own text.
using UrlOpener = std::function<std::expected<void, std::string>(const std::string& url)>;

// Where the account service and the cloud vault API are: the maker's, unless devhost or a test
// names others.
struct ServiceEndpoints {
  std::string account_base_url{ACCOUNT_BASE_URL};
  std::string vault_base_url{VAULT_API_BASE_URL};
};

// Whether `url` may stand in for a service's base URL: https to any host, plain http only to
// this machine's loopback (127.0.0.0/8, [::1], localhost), with no user part in either.
bool acceptable_base_url(std::string_view url);

inline constexpr std::chrono::seconds kDefaultSignInWait{600};

// How a sign-in reaches the user and how long it waits for the browser to come back.
struct SignInOptions {
  UrlOpener open_url;
  std::chrono::seconds wait_bound = kDefaultSignInWait;
  // The loopback listener's port; 0 lets the system pick a free one (tests).
  std::uint16_t port = LOOPBACK_PORT;
};

}  // namespace qh::sync
