#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qh::text {

// Decodes each "%XX" escape (two hex digits, either case) to its byte, exactly once: "%252E"
// becomes "%2E". A "%" that does not start such an escape makes the text malformed: nothing.
std::optional<std::string> percent_decode(std::string_view text);

// How a "+" reads: as written (paths), or as a space (the values of a form-encoded query).
enum class Plus : std::uint8_t { AsWritten, Space };

// The same, except that a "%" which does not start an escape stays as written, so that every
// text decodes.
std::string percent_decode_keeping_strays(std::string_view text, Plus plus = Plus::AsWritten);

}  // namespace qh::text
