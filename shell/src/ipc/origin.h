#pragma once

#include <string>
#include <string_view>

namespace qh::shell {

// The program's own origin: the custom scheme that serves the embedded page.
inline constexpr std::string_view kAppScheme = "quillhaven";
inline constexpr std::string_view kAppOrigin = "quillhaven://localhost";

// The URL of a page path of the program's own origin ("index.html" ->
// "quillhaven://localhost/index.html").
std::string app_url(std::string_view path);

// Whether `uri` belongs to the program's own origin: exactly scheme "quillhaven", host
// "localhost", no port, no user part.
bool is_app_origin(std::string_view uri);

// Whether `uri` is of a scheme that the system, not the web view, should open: http, https,
// mailto, tel (scheme compared without regard to case).
bool is_external_scheme(std::string_view uri);

}  // namespace qh::shell
