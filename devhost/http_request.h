#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qh::devhost {

inline constexpr std::size_t kMaxHeaderBytes = 16 * 1024;
inline constexpr std::size_t kMaxBodyBytes = 16 * 1024 * 1024;

struct HttpRequest {
  std::string method;
  std::string target;                                        // as sent: path and query
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
  std::string body;

  // The first header of that (lower-case) name.
  std::optional<std::string_view> header(std::string_view lower_name) const;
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

}  // namespace qh::devhost
