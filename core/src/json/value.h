#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qh::json {

struct Member;

// A parsed JSON value, as the page's command arguments arrive. Numbers fall into exactly one of
// three kinds: an unsigned 64-bit integer, a negative signed 64-bit integer, or a floating-point
// value (every literal with a fraction or an exponent, the literal -0, and integers outside both
// integer ranges). An object holds at most one member per key, ordered by the keys' bytes.
class Value {
 public:
  enum class Kind : std::uint8_t { Null, Bool, UInt, NegInt, Float, String, Array, Object };
  using Array = std::vector<Value>;
  using Object = std::vector<Member>;  // sorted by key bytes, keys unique

  Value() = default;
  static Value null();
  static Value boolean(bool b);
  static Value uint(std::uint64_t n);
  // `n` must be negative.
  static Value neg_int(std::int64_t n);
  static Value floating(double x);
  static Value string(std::string s);
  static Value array(Array elements);
  // Members in any order; the last of a repeated key wins.
  static Value object(std::vector<Member> members);

  Kind kind() const { return kind_; }
  bool is_null() const { return kind_ == Kind::Null; }

  bool as_bool() const { return bool_; }
  std::uint64_t as_uint() const { return uint_; }
  std::int64_t as_neg_int() const { return int_; }
  double as_float() const { return float_; }
  const std::string& as_string() const { return string_; }
  const Array& as_array() const { return array_; }
  const Object& as_object() const { return object_; }

  // The member with this key of an object, or nullptr (also for non-objects).
  const Value* find(std::string_view key) const;

  bool operator==(const Value&) const;

 private:
  Kind kind_ = Kind::Null;
  bool bool_ = false;
  std::uint64_t uint_ = 0;
  std::int64_t int_ = 0;
  double float_ = 0;
  std::string string_;
  Array array_;
  Object object_;
};

struct Member {
  std::string key;
  Value value;

  bool operator==(const Member&) const = default;
};

// Out of the class: constructing a Value needs Member complete.
inline Value Value::null() {
  return Value();
}

}  // namespace qh::json
