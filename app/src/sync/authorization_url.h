#pragma once

#include <string>
#include <string_view>

namespace qh::sync {

// `account_base_url` + "/authorize?" + the seven query parameters in their fixed order:
// response_type, client_id, redirect_uri, scope, state, code_challenge, code_challenge_method.
std::string authorization_url(std::string_view account_base_url, std::string_view redirect_uri,
                              std::string_view state, std::string_view challenge);

}  // namespace qh::sync
