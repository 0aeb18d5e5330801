#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qh::text {

// The program's one Base64 codec, for the megabytes of a vault file's payload as for keys,
// sealed tokens, signatures and the sign-in's values. Our own, because it must be strict (a
// library decoder that takes bytes above 0x7F for digits gives a second text for the same
// bytes), fast on megabytes, and constant-time on keys, all three at once.
//
// Constant-time: each character is mapped by arithmetic and masks, never by a table or a
// branch that depends on its value, and a bad character only sets a flag that is looked at once
// at the end, so decoding or encoding a key shows nothing of it through cache or branch timing.
// The loops take whole groups of characters with no early exit, in eight-bit arithmetic, so the
// compiler vectorises them and a payload converts faster than through a lookup table.

// Standard Base64 (A-Z, a-z, 0-9, "+", "/"), padded with "=" to a multiple of four characters.
std::string encode_base64(std::span<const std::uint8_t> bytes);

// Base64url ("-" and "_" in place of "+" and "/") without padding.
std::string encode_base64url(std::span<const std::uint8_t> bytes);

// The strict inverse of encode_base64: only the 64 alphabet characters and "=" as padding, a
// length that is a multiple of four, zero leftover bits in the last character before the
// padding; nothing is skipped. The empty text is the empty byte string. Anything else is none.
std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text);

// The same into `out`, which the text must fill exactly (a key's own buffer, so that its bytes
// are never copied). False when the text is malformed or of another size; `out` then holds
// nothing of use.
bool decode_base64_into(std::string_view text, std::span<std::uint8_t> out);

}  // namespace qh::text
