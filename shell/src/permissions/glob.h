#pragma once

#include <string_view>

namespace qh::shell {

// Matches `text` against a glob pattern: "*" stands for any run of characters (none included),
// "?" for exactly one; every other character stands for itself. No character is special in
// `text`.
bool glob_match(std::string_view pattern, std::string_view text);

}  // namespace qh::shell
