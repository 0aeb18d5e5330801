#pragma once

#include <string_view>

namespace qh::text {

// Whether the code point has the Unicode White_Space property.
bool is_white_space(char32_t code_point);

// The text without White_Space characters at either end; those inside stay.
// Invalid UTF-8 counts as non-white-space.
std::string_view trim_white_space(std::string_view text);

}  // namespace qh::text
