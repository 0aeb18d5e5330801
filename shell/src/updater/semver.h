#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qh::shell {

// A semantic version: MAJOR.MINOR.PATCH with an optional pre-release ("-rc.1") and an optional
// build part ("+abc"), which takes no part in comparisons.
struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;  // dot-separated identifiers, empty for a release
  std::string build;
};

// The version, or nothing when `text` is not of that form (leading zeros, empty identifiers,
// characters outside [0-9A-Za-z-], numbers beyond 64 bits).
std::optional<SemVer> parse_semver(std::string_view text);

// Precedence: the three numbers, then a release above any of its pre-releases, then the
// pre-release identifiers one by one (numeric below alphanumeric, numbers by value, others by
// their bytes, a shorter list below a longer one that it begins).
std::strong_ordering compare(const SemVer& a, const SemVer& b);

}  // namespace qh::shell
