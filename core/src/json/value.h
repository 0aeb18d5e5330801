#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/src/json/sequence.h"
#include "core/src/json/text.h"

namespace qh::json {

struct Member;

// A parsed JSON value, as the page's command arguments arrive. Numbers fall into exactly one of
// three kinds: an unsigned 64-bit integer, a negative signed 64-bit integer, or a floating-point
// value (every literal with a fraction or an exponent, the literal -0, and integers outside both
// integer ranges). An object holds at most one member per key, ordered by the keys' bytes.
class Value {
 public:
  enum class Kind : std::uint8_t { Null, Bool, UInt, NegInt, Float, String, Array, Object };
  using Array = Sequence<Value>;
  using Object = Sequence<Member>;  // sorted by key bytes, keys unique

  Value() = default;
  static Value null();
  static Value boolean(bool b);
  static Value uint(std::uint64_t n);
  // `n` must be negative.
  static Value neg_int(std::int64_t n);
  static Value floating(double x);
  static Value string(std::string_view s);
  static Value array(std::vector<Value> elements);
  // Members in any order; the last of a repeated key wins.
  static Value object(std::vector<Member> members);

  Kind kind() const { return static_cast<Kind>(data_.index()); }
  bool is_null() const { return kind() == Kind::Null; }

  // Each reader answers the empty value of its kind for a value of another kind.
  bool as_bool() const { return alternative_or<bool>(false); }
  std::uint64_t as_uint() const { return alternative_or<std::uint64_t>(0); }
  std::int64_t as_neg_int() const { return alternative_or<std::int64_t>(0); }
  double as_float() const { return alternative_or<double>(0); }
  std::string_view as_string() const;
  const Array& as_array() const;
  const Object& as_object() const;

  // The member with this key of an object, or nullptr (also for non-objects).
  const Value* find(std::string_view key) const;
  Value* find(std::string_view key) {
    return const_cast<Value*>(static_cast<const Value&>(*this).find(key));
  }
  // The same, but only when that member's value is of `kind`: a reply's or a document's member
  // of one expected kind, where a member of another kind counts as missing.
  const Value* find(std::string_view key, Kind kind) const;

  bool operator==(const Value&) const;

 private:
  // One slot shared by every kind, in the order of Kind, so that a node costs the largest of
  // them and not their sum: a vault document holds hundreds of thousands of nodes. Strings,
  // arrays and objects take 16 bytes each, which keeps a node at 24.
  using Data =
      std::variant<std::monostate, bool, std::uint64_t, std::int64_t, double, Text, Array, Object>;

  // Out of line: moving the slot needs Member complete.
  explicit Value(Data data);

  template <class T>
  T alternative_or(T fallback) const {
    const T* held = std::get_if<T>(&data_);
    return held ? *held : fallback;
  }

  Data data_;
};

struct Member {
  Text key;
  Value value;

  bool operator==(const Member&) const = default;
};

// Out of the class: constructing a Value needs Member complete.
inline Value Value::null() {
  return Value();
}

}  // namespace qh::json
