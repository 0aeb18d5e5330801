#pragma once

#include <string_view>

namespace qh::shell {

// Writes `message` as one line to standard error and ends the process with exit code 101, the
// code of every start-up failure and broken invariant.
[[noreturn]] void fatal(std::string_view message);

}  // namespace qh::shell
