#include "core/src/json/parse.h"

#include <utility>
#include <vector>

#include "core/src/json/record.h"

namespace qh::json {

std::expected<Value, Error> read_value(Reader& r) {
  auto kind = r.peek_value();
  if (!kind) return std::unexpected(std::move(kind.error()));
  switch (*kind) {
    case ValueKind::Null: {
      if (auto read = r.null(); !read) return std::unexpected(std::move(read.error()));
      return Value::null();
    }
    case ValueKind::Bool: {
      auto b = r.boolean();
      if (!b) return std::unexpected(std::move(b.error()));
      return Value::boolean(*b);
    }
    case ValueKind::Number: {
      auto n = r.number();
      if (!n) return std::unexpected(std::move(n.error()));
      switch (n->kind) {
        case Number::Kind::UInt:
          return Value::uint(n->uint_value);
        case Number::Kind::NegInt:
          return Value::neg_int(n->neg_value);
        case Number::Kind::Float:
          return Value::floating(n->float_value);
      }
      return Value::null();
    }
    case ValueKind::String: {
      auto s = r.string();
      if (!s) return std::unexpected(std::move(s.error()));
      return Value::string(*s);
    }
    case ValueKind::Array: {
      if (auto opened = r.begin_array(); !opened) return std::unexpected(std::move(opened.error()));
      std::vector<Value> elements;
      while (true) {
        auto more = r.next_element();
        if (!more) return std::unexpected(std::move(more.error()));
        if (!*more) return Value::array(std::move(elements));
        auto element = read_value(r);
        if (!element) return element;
        elements.push_back(std::move(*element));
      }
    }
    case ValueKind::Object: {
      if (auto opened = r.begin_object(); !opened) {
        return std::unexpected(std::move(opened.error()));
      }
      std::vector<Member> members;
      std::string_view key;
      while (true) {
        auto more = r.next_key(key);
        if (!more) return std::unexpected(std::move(more.error()));
        if (!*more) return Value::object(std::move(members));
        // Its bytes may sit in the reader's buffer, which the member's value reuses.
        Text owned_key(key);
        auto value = read_value(r);
        if (!value) return value;
        members.push_back(Member{std::move(owned_key), std::move(*value)});
      }
    }
  }
  return Value::null();
}

std::expected<Value, Error> parse_value(std::string_view text) {
  return read_document(text, read_value);
}

}  // namespace qh::json
