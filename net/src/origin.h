#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qh::net {

// Whether two URLs share an origin: the same scheme, host and port, where a port left out is the
// scheme's default (so https://h and https://h:443 are one origin). Schemes and host names are
// compared without regard to ASCII case. A URL that does not parse shares no origin.
bool same_origin(std::string_view a, std::string_view b);

// The absolute URL that a redirect's Location value names, relative ones resolved against the
// URL that was redirected; none when either does not parse.
std::optional<std::string> resolve_location(std::string_view base, std::string_view location);

}  // namespace qh::net
