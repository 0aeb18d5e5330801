#pragma once

#include <string>
#include <string_view>

namespace qh::net {

// A complete HTTP response carrying `html` as the page: status 200, always, and the connection
// closed after it.
std::string html_response(std::string_view html);

}  // namespace qh::net
