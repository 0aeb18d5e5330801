#include "shell/src/gtk/context.h"

#include <charconv>

namespace qh::shell {

std::optional<SemanticVersion> parse_semantic_version(std::string_view text) {
  std::uint64_t parts[3] = {};
  const char* at = text.data();
  const char* const end = text.data() + text.size();
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      if (at == end || *at != '.') return std::nullopt;
      ++at;
    }
    // No sign, no leading zero (except "0" itself), as semantic versions require.
    if (at == end || *at < '0' || *at > '9' ||
        (*at == '0' && at + 1 != end && at[1] >= '0' && at[1] <= '9')) {
      return std::nullopt;
    }
    const auto [next, error] = std::from_chars(at, end, parts[i]);
    if (error != std::errc()) return std::nullopt;
    at = next;
  }
  if (at != end) return std::nullopt;
  return SemanticVersion{parts[0], parts[1], parts[2]};
}

}  // namespace qh::shell
