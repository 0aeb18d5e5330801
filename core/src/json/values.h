#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/src/json/error.h"
#include "core/src/json/reader.h"

// Readers of the typed field values. Each reads one value from `r` into `out` or gives the
// error for it; "invalid type" and "invalid value" errors name the found value.
namespace qh::json {

// A JSON string only: "invalid type: {found}, expected a string".
std::expected<void, Error> read_string(Reader& r, std::string& out);
// `true` or `false` only: "invalid type: {found}, expected a boolean".
std::expected<void, Error> read_bool(Reader& r, bool& out);
// A JSON integer literal within the type's range. Floating-point values (fraction, exponent,
// -0, beyond both integer ranges) fail as "invalid type: floating point `x`, expected u32";
// integers out of range as "invalid value: integer `n`, expected u32"; likewise u64 and i64.
std::expected<void, Error> read_u32(Reader& r, std::uint32_t& out);
std::expected<void, Error> read_u64(Reader& r, std::uint64_t& out);
std::expected<void, Error> read_i64(Reader& r, std::int64_t& out);

// An enum without data, as a string holding a variant name or as an object with exactly one
// member whose key is a variant name and whose value is null. Gives the variant's place in
// `names` (declaration order). A name that is not a variant fails with "unknown variant";
// a member value other than null with "invalid type: {found}, expected unit"; an empty object,
// a second member or any other kind of value with "expected value".
std::expected<std::size_t, Error> read_enum(Reader& r, std::span<const std::string_view> names);

// Reads one value into `out` with a reader of either shape: read_x(r, out) -> expected<void,
// Error>, or read_x(r) -> expected<T, Error> (whose value is then moved into `out`).
template <class T, class ReadX>
std::expected<void, Error> read_into(Reader& r, T& out, ReadX&& read_x) {
  if constexpr (std::is_invocable_v<ReadX&, Reader&>) {
    auto value = read_x(r);
    if (!value) return std::unexpected(std::move(value.error()));
    out = std::move(*value);
    return {};
  } else {
    return read_x(r, out);
  }
}

namespace detail {
Error not_a_sequence(Reader& r);
}  // namespace detail

// `null` is absent; anything else is read by `read_x` (either shape, see read_into).
template <class T, class ReadX>
std::expected<void, Error> read_optional(Reader& r, std::optional<T>& out, ReadX&& read_x) {
  auto kind = r.peek_value();
  if (!kind) return std::unexpected(std::move(kind.error()));
  if (*kind == ValueKind::Null) {
    out.reset();
    return r.null();
  }
  T value{};
  if (auto read = read_into(r, value, read_x); !read) return read;
  out = std::move(value);
  return {};
}

// A JSON array whose elements are read by `read_x` in order; "invalid type: {found}, expected a
// sequence" for anything else. The list holds exactly the elements read.
template <class T, class ReadX>
std::expected<void, Error> read_list(Reader& r, std::vector<T>& out, ReadX&& read_x) {
  auto kind = r.peek_value();
  if (!kind) return std::unexpected(std::move(kind.error()));
  if (*kind != ValueKind::Array) return std::unexpected(detail::not_a_sequence(r));
  if (auto opened = r.begin_array(); !opened) return opened;
  out.clear();
  while (true) {
    auto more = r.next_element();
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) return {};
    T& element = out.emplace_back();
    if (auto read = read_into(r, element, read_x); !read) return read;
  }
}

}  // namespace qh::json
