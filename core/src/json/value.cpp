#include "core/src/json/value.h"

#include <algorithm>

namespace qh::json {

Value Value::boolean(bool b) {
  Value v;
  v.kind_ = Kind::Bool;
  v.bool_ = b;
  return v;
}

Value Value::uint(std::uint64_t n) {
  Value v;
  v.kind_ = Kind::UInt;
  v.uint_ = n;
  return v;
}

Value Value::neg_int(std::int64_t n) {
  Value v;
  v.kind_ = Kind::NegInt;
  v.int_ = n;
  return v;
}

Value Value::floating(double x) {
  Value v;
  v.kind_ = Kind::Float;
  v.float_ = x;
  return v;
}

Value Value::string(std::string s) {
  Value v;
  v.kind_ = Kind::String;
  v.string_ = std::move(s);
  return v;
}

Value Value::array(Array elements) {
  Value v;
  v.kind_ = Kind::Array;
  v.array_ = std::move(elements);
  return v;
}

Value Value::object(std::vector<Member> members) {
  // A stable sort keeps repeated keys in their original order, so the last one can win.
  std::stable_sort(members.begin(), members.end(),
                   [](const Member& a, const Member& b) { return a.key < b.key; });
  std::vector<Member> unique;
  unique.reserve(members.size());
  for (auto& m : members) {
    if (!unique.empty() && unique.back().key == m.key) {
      unique.back().value = std::move(m.value);
    } else {
      unique.push_back(std::move(m));
    }
  }
  Value v;
  v.kind_ = Kind::Object;
  v.object_ = std::move(unique);
  return v;
}

const Value* Value::find(std::string_view key) const {
  if (kind_ != Kind::Object) return nullptr;
  auto it = std::lower_bound(object_.begin(), object_.end(), key,
                             [](const Member& m, std::string_view k) { return m.key < k; });
  if (it == object_.end() || it->key != key) return nullptr;
  return &it->value;
}

bool Value::operator==(const Value& other) const {
  if (kind_ != other.kind_) return false;
  switch (kind_) {
    case Kind::Null:
      return true;
    case Kind::Bool:
      return bool_ == other.bool_;
    case Kind::UInt:
      return uint_ == other.uint_;
    case Kind::NegInt:
      return int_ == other.int_;
    case Kind::Float:
      return float_ == other.float_;
    case Kind::String:
      return string_ == other.string_;
    case Kind::Array:
      return array_ == other.array_;
    case Kind::Object:
      return object_ == other.object_;
  }
  return false;
}

}  // namespace qh::json
