#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Just enough JSON for the bridge: checking that a text is one JSON value, finding the members
// of an object as their raw texts (so a payload travels on byte for byte), and reading the few
// strings and integers that the shell's own plugins take. The application's commands read their
// arguments with their own reader.
namespace qh::shell::json_text {

// Whether `text` is exactly one JSON value, with optional white space around it.
bool is_valid(std::string_view text);

using Members = std::map<std::string, std::string_view, std::less<>>;

// The members of a JSON object text: unescaped key -> the member's raw value text (a view into
// `text`). A repeated key keeps its last value. Nothing when `text` is not one valid JSON object.
std::optional<Members> object_members(std::string_view text);

// The raw texts of the elements of a JSON array text; nothing when `text` is not one valid array.
std::optional<std::vector<std::string_view>> array_elements(std::string_view text);

// The text of a JSON string literal (quotes included in `raw`); nothing when `raw` is not one.
std::optional<std::string> string_value(std::string_view raw);

// A JSON integer literal (no fraction, no exponent) that fits in 64 bits.
std::optional<std::int64_t> integer_value(std::string_view raw);

// `text` as a JSON string literal.
std::string quote(std::string_view text);

}  // namespace qh::shell::json_text
