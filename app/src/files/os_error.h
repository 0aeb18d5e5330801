#pragma once

#include <string>

namespace qh::files {

// The display text of a failed system call: the C library's message for `code`, then
// " (os error N)". This is the text the page shows for every file failure.
std::string os_error_text(int code);

}  // namespace qh::files
