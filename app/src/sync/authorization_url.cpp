#include "app/src/sync/authorization_url.h"

#include "app/src/sync/account_service.h"

namespace qh::sync {

namespace {

bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

}  // namespace

std::string percent_encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (unreserved(c)) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

std::string authorization_url(std::string_view account_base_url, std::string_view redirect_uri,
                              std::string_view state, std::string_view challenge) {
  // The client id and the base64url values need no encoding.
  std::string url(account_base_url);
  url += "/authorize?response_type=code&client_id=";
  url += CLIENT_ID;
  url += "&redirect_uri=";
  url += percent_encode(redirect_uri);
  url += "&scope=";
  url += percent_encode(SCOPE);
  url += "&state=";
  url += state;
  url += "&code_challenge=";
  url += challenge;
  url += "&code_challenge_method=S256";
  return url;
}

}  // namespace qh::sync
