#pragma once

#include <string>

namespace qh::platform {

// The C library's message for the error number `code`, e.g. "Address already in use".
std::string os_message(int code);

// The display text of a failed system call: os_message(code), then " (os error N)". This is
// the text the page shows for every file failure.
std::string os_error_text(int code);

}  // namespace qh::platform
