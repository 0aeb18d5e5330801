#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

// The message texts of the JSON layer. The text reader and the readers over parsed values build
// their errors from these, so both report the same words.
namespace qh::json::messages {

// Syntax faults of JSON text.
inline constexpr std::string_view kTrailingCharacters = "trailing characters";
inline constexpr std::string_view kTrailingComma = "trailing comma";
inline constexpr std::string_view kKeyMustBeString = "key must be a string";
inline constexpr std::string_view kExpectedValue = "expected value";
inline constexpr std::string_view kEofValue = "EOF while parsing a value";
inline constexpr std::string_view kEofString = "EOF while parsing a string";
inline constexpr std::string_view kEofList = "EOF while parsing a list";
inline constexpr std::string_view kEofObject = "EOF while parsing an object";
inline constexpr std::string_view kExpectedColon = "expected `:`";
inline constexpr std::string_view kExpectedListCommaOrEnd = "expected `,` or `]`";
inline constexpr std::string_view kExpectedObjectCommaOrEnd = "expected `,` or `}`";
inline constexpr std::string_view kExpectedNull = "expected `null`";
inline constexpr std::string_view kExpectedTrue = "expected `true`";
inline constexpr std::string_view kExpectedFalse = "expected `false`";
inline constexpr std::string_view kInvalidEscape = "invalid escape";
inline constexpr std::string_view kControlCharacter =
    "control character (\\u0000-\\u001F) found while parsing a string";
inline constexpr std::string_view kInvalidCodePoint = "invalid unicode code point";
inline constexpr std::string_view kLoneLeadingSurrogate = "lone leading surrogate in hex escape";
inline constexpr std::string_view kInvalidUtf8 = "invalid UTF-8 in string";
inline constexpr std::string_view kInvalidNumber = "invalid number";
inline constexpr std::string_view kNumberOutOfRange = "number out of range";
inline constexpr std::string_view kRecursionLimit = "recursion limit exceeded";

// Mismatches with a record description.
std::string duplicate_field(std::string_view key);  // duplicate field `key`
std::string missing_field(std::string_view key);    // missing field `key`
// invalid length {n}, expected {expectation}
std::string invalid_length(std::size_t n, std::string_view expectation);
// invalid type: {found}, expected {expectation}
std::string invalid_type(std::string_view found, std::string_view expectation);
// invalid value: {found}, expected {expectation}
std::string invalid_value(std::string_view found, std::string_view expectation);
// unknown variant `{name}`, expected one of `a`, `b`, ...
std::string unknown_variant(std::string_view name, std::span<const std::string_view> names);

// "struct Item"
std::string record_expectation(std::string_view record_name);
// "struct Item with 10 elements"
std::string array_expectation(std::string_view record_name, std::size_t field_count);

}  // namespace qh::json::messages
