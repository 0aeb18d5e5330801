#pragma once

#include <string>
#include <string_view>

namespace qh::net {

// The reason phrase that the IANA HTTP status code registry gives the code, or an empty view
// for a code without one (unassigned, or only reserved such as 306 and 418).
std::string_view reason_phrase(int status);

// The decimal code, a blank and the reason phrase, e.g. "404 Not Found"; a code without a
// phrase gets "<unknown status code>" in its place.
std::string status_text(int status);

}  // namespace qh::net
