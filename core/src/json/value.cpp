#include "core/src/json/value.h"

#include <algorithm>
#include <iterator>

namespace qh::json {

Value::Value(Data data) : data_(std::move(data)) {}

Value Value::boolean(bool b) {
  return Value(Data(std::in_place_type<bool>, b));
}

Value Value::uint(std::uint64_t n) {
  return Value(Data(std::in_place_type<std::uint64_t>, n));
}

Value Value::neg_int(std::int64_t n) {
  return Value(Data(std::in_place_type<std::int64_t>, n));
}

Value Value::floating(double x) {
  return Value(Data(std::in_place_type<double>, x));
}

Value Value::string(std::string_view s) {
  return Value(Data(std::in_place_type<Text>, s));
}

Value Value::array(std::vector<Value> elements) {
  return Value(Data(std::in_place_type<Array>, std::move(elements)));
}

Value Value::object(std::vector<Member> members) {
  // A stable sort keeps repeated keys in their original order, so the last one can win.
  std::stable_sort(members.begin(), members.end(),
                   [](const Member& a, const Member& b) { return a.key < b.key; });
  auto kept = members.begin();
  for (auto it = members.begin(); it != members.end(); ++it) {
    if (kept != members.begin() && std::prev(kept)->key == it->key) {
      std::prev(kept)->value = std::move(it->value);
    } else {
      if (kept != it) *kept = std::move(*it);
      ++kept;
    }
  }
  members.erase(kept, members.end());
  return Value(Data(std::in_place_type<Object>, std::move(members)));
}

std::string_view Value::as_string() const {
  const Text* held = std::get_if<Text>(&data_);
  return held ? held->view() : std::string_view();
}

const Value::Array& Value::as_array() const {
  static const Array empty;
  const Array* held = std::get_if<Array>(&data_);
  return held ? *held : empty;
}

const Value::Object& Value::as_object() const {
  static const Object empty;
  const Object* held = std::get_if<Object>(&data_);
  return held ? *held : empty;
}

const Value* Value::find(std::string_view key) const {
  const Object* object = std::get_if<Object>(&data_);
  if (!object) return nullptr;
  auto it = std::lower_bound(object->begin(), object->end(), key,
                             [](const Member& m, std::string_view k) { return m.key < k; });
  if (it == object->end() || it->key != key) return nullptr;
  return &it->value;
}

const Value* Value::find(std::string_view key, Kind kind) const {
  const Value* member = find(key);
  return member != nullptr && member->kind() == kind ? member : nullptr;
}

bool Value::operator==(const Value& other) const {
  return data_ == other.data_;
}

}  // namespace qh::json
