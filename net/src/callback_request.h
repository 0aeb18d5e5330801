#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qh::net {

// What a callback request carries; each value is empty when the request does not have it.
struct CallbackValues {
  std::string state;
  std::string code;
};

// Reads the bytes of one request as the listener received them. Gives nothing when the
// request is not for the callback path: its target (the second word of the first line) must
// begin with "/callback". Otherwise the `state` and `code` query parameters, percent-decoded
// ("+" stays itself, a "%" without two hex digits stays as written), the last of a repeated
// name winning, and a value that does not decode to UTF-8 becoming empty.
std::optional<CallbackValues> read_callback_request(std::string_view bytes);

}  // namespace qh::net
