#include "net/src/origin.h"

#include <curl/curl.h>

#include <optional>
#include <string>

#include "core/src/text/ascii_case.h"

namespace qh::net {
namespace {

struct Origin {
  std::string scheme;
  std::string host;
  std::string port;

  bool operator==(const Origin&) const = default;
};

std::optional<std::string> part(CURLU* url, CURLUPart which, unsigned int flags) {
  char* value = nullptr;
  if (curl_url_get(url, which, &value, flags) != CURLUE_OK) return std::nullopt;
  std::string text = text::ascii_lower(value);
  curl_free(value);
  return text;
}

std::optional<Origin> origin_of(std::string_view url) {
  CURLU* parsed = curl_url();
  if (!parsed) return std::nullopt;
  std::optional<Origin> origin;
  if (curl_url_set(parsed, CURLUPART_URL, std::string(url).c_str(), 0) == CURLUE_OK) {
    auto scheme = part(parsed, CURLUPART_SCHEME, 0);
    auto host = part(parsed, CURLUPART_HOST, 0);
    auto port = part(parsed, CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (scheme && host && port) origin = Origin{*scheme, *host, *port};
  }
  curl_url_cleanup(parsed);
  return origin;
}

}  // namespace

std::optional<std::string> resolve_location(std::string_view base, std::string_view location) {
  if (location.empty()) return std::nullopt;
  CURLU* parsed = curl_url();
  if (!parsed) return std::nullopt;
  std::optional<std::string> resolved;
  // Setting a URL on a parsed one resolves it as a reference against it; blanks and bytes that
  // a URL cannot hold are percent-encoded, as browsers do with such locations.
  if (curl_url_set(parsed, CURLUPART_URL, std::string(base).c_str(), 0) == CURLUE_OK &&
      curl_url_set(parsed, CURLUPART_URL, std::string(location).c_str(),
                   CURLU_URLENCODE | CURLU_ALLOW_SPACE) == CURLUE_OK) {
    char* url = nullptr;
    if (curl_url_get(parsed, CURLUPART_URL, &url, 0) == CURLUE_OK) resolved = url;
    curl_free(url);
  }
  curl_url_cleanup(parsed);
  return resolved;
}

bool same_origin(std::string_view a, std::string_view b) {
  const std::optional<Origin> first = origin_of(a);
  const std::optional<Origin> second = origin_of(b);
  return first && second && *first == *second;
}

}  // namespace qh::net
