#include "core/src/json/values.h"

#include <limits>

#include "core/src/json/describe.h"
#include "core/src/json/messages.h"

namespace qh::json {

namespace m = messages;

namespace {

// Reads a JSON integer literal within [min, max] of the type named `type`.
template <class T>
std::expected<void, Error> read_integer(Reader& r, T& out, std::string_view type) {
  auto kind = r.peek_value();
  if (!kind) return std::unexpected(std::move(kind.error()));
  if (*kind != ValueKind::Number) return std::unexpected(r.invalid_type(type));
  auto n = r.number();
  if (!n) return std::unexpected(std::move(n.error()));
  switch (n->kind) {
    case Number::Kind::Float:
      return std::unexpected(r.error(m::invalid_type(describe_float(n->float_value), type)));
    case Number::Kind::UInt:
      if (n->uint_value > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
        return std::unexpected(r.error(m::invalid_value(describe_uint(n->uint_value), type)));
      }
      out = static_cast<T>(n->uint_value);
      return {};
    case Number::Kind::NegInt:
      if constexpr (std::numeric_limits<T>::is_signed) {
        out = static_cast<T>(n->neg_value);
        return {};
      } else {
        return std::unexpected(r.error(m::invalid_value(describe_int(n->neg_value), type)));
      }
  }
  return {};
}

std::ptrdiff_t find_name(std::span<const std::string_view> names, std::string_view name) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return static_cast<std::ptrdiff_t>(i);
  }
  return -1;
}

}  // namespace

std::expected<void, Error> read_string(Reader& r, std::string& out) {
  auto kind = r.peek_value();
  if (!kind) return std::unexpected(std::move(kind.error()));
  if (*kind != ValueKind::String) return std::unexpected(r.invalid_type("a string"));
  auto text = r.string();
  if (!text) return std::unexpected(std::move(text.error()));
  out.assign(text->data(), text->size());
  return {};
}

std::expected<void, Error> read_bool(Reader& r, bool& out) {
  auto kind = r.peek_value();
  if (!kind) return std::unexpected(std::move(kind.error()));
  if (*kind != ValueKind::Bool) return std::unexpected(r.invalid_type("a boolean"));
  auto b = r.boolean();
  if (!b) return std::unexpected(std::move(b.error()));
  out = *b;
  return {};
}

std::expected<void, Error> read_u32(Reader& r, std::uint32_t& out) {
  return read_integer(r, out, "u32");
}

std::expected<void, Error> read_u64(Reader& r, std::uint64_t& out) {
  return read_integer(r, out, "u64");
}

std::expected<void, Error> read_i64(Reader& r, std::int64_t& out) {
  return read_integer(r, out, "i64");
}

std::expected<std::size_t, Error> read_enum(Reader& r, std::span<const std::string_view> names) {
  auto kind = r.peek_value();
  if (!kind) return std::unexpected(std::move(kind.error()));
  if (*kind == ValueKind::String) {
    auto name = r.string();
    if (!name) return std::unexpected(std::move(name.error()));
    const std::ptrdiff_t index = find_name(names, *name);
    if (index < 0) return std::unexpected(r.error(m::unknown_variant(*name, names)));
    return static_cast<std::size_t>(index);
  }
  if (*kind != ValueKind::Object) return std::unexpected(r.error_at_next(m::kExpectedValue));

  // The one-member object form: {"name": null}.
  if (auto opened = r.begin_object(); !opened) return std::unexpected(std::move(opened.error()));
  std::string_view name;
  auto member = r.next_key(name);
  if (!member) return std::unexpected(std::move(member.error()));
  if (!*member) return std::unexpected(r.error(std::string(m::kExpectedValue)));
  const std::ptrdiff_t index = find_name(names, name);
  if (index < 0) return std::unexpected(r.error(m::unknown_variant(name, names)));
  auto value = r.peek_value();
  if (!value) return std::unexpected(std::move(value.error()));
  if (*value != ValueKind::Null) return std::unexpected(r.invalid_type("unit"));
  if (auto read = r.null(); !read) return std::unexpected(std::move(read.error()));
  std::string_view second;
  auto more = r.next_key(second);
  if (!more) return std::unexpected(std::move(more.error()));
  if (*more) return std::unexpected(r.error(std::string(m::kExpectedValue)));
  return static_cast<std::size_t>(index);
}

namespace detail {

Error not_a_sequence(Reader& r) {
  return r.invalid_type("a sequence");
}

}  // namespace detail

}  // namespace qh::json
