#include "app/src/sync/authorization_url.h"

#include "app/src/sync/account_service.h"
#include "core/src/text/percent_encode.h"

namespace qh::sync {

std::string authorization_url(std::string_view account_base_url, std::string_view redirect_uri,
                              std::string_view state, std::string_view challenge) {
  // The client id and the base64url values need no encoding.
  std::string url(account_base_url);
  url += "/authorize?response_type=code&client_id=";
  url += CLIENT_ID;
  url += "&redirect_uri=";
  url += text::percent_encode(redirect_uri, text::Kept::Unreserved);
  url += "&scope=";
  url += text::percent_encode(SCOPE, text::Kept::Unreserved);
  url += "&state=";
  url += state;
  url += "&code_challenge=";
  url += challenge;
  url += "&code_challenge_method=S256";
  return url;
}

}  // namespace qh::sync
