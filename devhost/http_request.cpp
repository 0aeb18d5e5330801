#include "devhost/http_request.h"

#include <algorithm>
#include <charconv>

#include "core/src/text/ascii_case.h"
#include "devhost/access_token.h"

namespace qh::devhost {

namespace {

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool is_token_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

HttpRefusal bad_request(std::string reason) {
  return HttpRefusal{400, std::move(reason)};
}

}  // namespace

std::optional<std::string_view> HttpRequest::header(std::string_view lower_name) const {
  for (const auto& [name, value] : headers) {
    if (name == lower_name) return value;
  }
  return std::nullopt;
}

std::vector<std::string_view> HttpRequest::headers_named(std::string_view lower_name) const {
  std::vector<std::string_view> values;
  for (const auto& [name, value] : headers) {
    if (name == lower_name) values.push_back(value);
  }
  return values;
}

std::expected<std::size_t, HttpRefusal> parse_request_head(std::string_view head,
                                                           HttpRequest& request) {
  std::size_t line_end = head.find("\r\n");
  std::string_view request_line = head.substr(0, line_end);
  head = line_end == std::string_view::npos ? std::string_view() : head.substr(line_end + 2);

  const std::size_t first_space = request_line.find(' ');
  const std::size_t last_space = request_line.rfind(' ');
  if (first_space == std::string_view::npos || first_space == last_space) {
    return std::unexpected(bad_request("malformed request line"));
  }
  request.method = std::string(request_line.substr(0, first_space));
  request.target = std::string(request_line.substr(first_space + 1, last_space - first_space - 1));
  const std::string_view version = request_line.substr(last_space + 1);
  if (request.method.empty() ||
      !std::all_of(request.method.begin(), request.method.end(), is_token_char)) {
    return std::unexpected(bad_request("malformed method"));
  }
  if (request.target.empty() || request.target.front() != '/') {
    return std::unexpected(bad_request("malformed target"));
  }
  if (version != "HTTP/1.1" && version != "HTTP/1.0") {
    return std::unexpected(HttpRefusal{505, "HTTP version not supported"});
  }

  while (!head.empty()) {
    line_end = head.find("\r\n");
    std::string_view line = head.substr(0, line_end);
    head = line_end == std::string_view::npos ? std::string_view() : head.substr(line_end + 2);
    const std::size_t colon = line.find(':');
    if (colon == 0 || colon == std::string_view::npos) {
      return std::unexpected(bad_request("malformed header"));
    }
    std::string_view name = line.substr(0, colon);
    if (!std::all_of(name.begin(), name.end(), is_token_char)) {
      return std::unexpected(bad_request("malformed header name"));
    }
    request.headers.emplace_back(text::ascii_lower(name),
                                 std::string(trim(line.substr(colon + 1))));
  }

  if (request.header("transfer-encoding")) {
    return std::unexpected(HttpRefusal{501, "transfer encodings are not supported"});
  }
  std::optional<std::size_t> length;
  for (const auto& [name, value] : request.headers) {
    if (name != "content-length") continue;
    std::size_t parsed = 0;
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), parsed);
    if (value.empty() || error != std::errc() || end != value.data() + value.size()) {
      return std::unexpected(bad_request("malformed content length"));
    }
    // Two differing lengths make the framing ambiguous.
    if (length && *length != parsed) return std::unexpected(bad_request("conflicting lengths"));
    length = parsed;
  }
  if (length && *length > kMaxBodyBytes) {
    return std::unexpected(HttpRefusal{413, "body too large"});
  }
  if (!length && request.method == "POST") {
    return std::unexpected(HttpRefusal{411, "length required"});
  }
  return length.value_or(0);
}

std::optional<HttpRefusal> refuse_on_head(const HttpRequest& request, std::size_t body_length,
                                          std::string_view own_origin, std::string_view token) {
  // Another site's script gets nothing, whatever it sends along; a second Origin header
  // cannot hide it behind a first that looks right.
  for (std::string_view origin : request.headers_named("origin")) {
    if (origin != own_origin) return HttpRefusal{403, "foreign origin"};
  }
  if (body_length == 0) return std::nullopt;
  const std::vector<std::string_view> authorizations = request.headers_named("authorization");
  if (authorizations.size() != 1 || !authorizes(authorizations.front(), token)) {
    return HttpRefusal{401, "missing or wrong token"};
  }
  return std::nullopt;
}

}  // namespace qh::devhost
