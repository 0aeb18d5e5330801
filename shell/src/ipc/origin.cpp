#include "shell/src/ipc/origin.h"

#include <algorithm>
#include <array>

#include "core/src/text/ascii_case.h"

namespace qh::shell {
namespace {

std::string lower_scheme(std::string_view uri) {
  const auto colon = uri.find(':');
  if (colon == std::string_view::npos) return {};
  return text::ascii_lower(uri.substr(0, colon));
}

}  // namespace

std::string app_url(std::string_view path) {
  while (path.starts_with('/')) path.remove_prefix(1);
  return std::string(kAppOrigin) + "/" + std::string(path);
}

bool is_app_origin(std::string_view uri) {
  if (lower_scheme(uri) != kAppScheme) return false;
  std::string_view rest = uri.substr(kAppScheme.size() + 1);
  if (!rest.starts_with("//")) return false;
  rest.remove_prefix(2);
  const auto end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, end);
  return text::ascii_lower(authority) == "localhost";
}

bool is_external_scheme(std::string_view uri) {
  static constexpr std::array<std::string_view, 4> kSchemes = {"http", "https", "mailto", "tel"};
  const std::string scheme = lower_scheme(uri);
  return std::ranges::find(kSchemes, scheme) != kSchemes.end();
}

}  // namespace qh::shell
