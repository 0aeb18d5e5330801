#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qh::devhost {

inline constexpr std::size_t kMaxHeaderBytes = 16 * 1024;
// The largest call the page makes is one entry saved with its texts; 16 MiB holds an entry
// whose note is a whole book, and no more than that is ever read for one request.
inline constexpr std::size_t kMaxBodyBytes = 16 * 1024 * 1024;

struct HttpRequest {
  std::string method;
  std::string target;                                        // as sent: path and query
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
  std::string body;

  // The first header of that (lower-case) name.
  std::optional<std::string_view> header(std::string_view lower_name) const;
  // Every header of that (lower-case) name, in the order sent.
  std::vector<std::string_view> headers_named(std::string_view lower_name) const;
};

// Why a request could not be read, as the status to answer with.
struct HttpRefusal {
  int status;
  std::string reason;
};

// Parses the head of a request (everything before the blank line, without it). Bodies are
// framed by Content-Length only: chunked transfer is refused, and so is a POST without a
// length or with one above kMaxBodyBytes. Gives the body length to read next.
std::expected<std::size_t, HttpRefusal> parse_request_head(std::string_view head,
                                                           HttpRequest& request);

// What the head alone decides, before a byte of the body is read: a request with any Origin
// header other than `own_origin` is refused (403), and so is a request with a body of
// `body_length` bytes that does not carry the access token (401).
std::optional<HttpRefusal> refuse_on_head(const HttpRequest& request, std::size_t body_length,
                                          std::string_view own_origin, std::string_view token);

}  // namespace qh::devhost
