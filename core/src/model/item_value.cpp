#include "core/src/model/item_value.h"

#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <string_view>

#include "core/src/json/binding.h"
#include "core/src/json/describe.h"
#include "core/src/json/messages.h"
#include "core/src/json/record.h"
#include "core/src/model/item_json.h"
#include "core/src/model/item_records.h"

namespace qh::vault {

namespace {

using json::Error;
using json::Value;
namespace messages = json::messages;

using Done = std::expected<void, Error>;

constexpr std::string_view kFewerElements = "fewer elements in array";

Error invalid_type(const Value& found, std::string_view expectation) {
  return Error::plain(messages::invalid_type(json::describe_found(found), expectation));
}

Error invalid_value(const Value& found, std::string_view expectation) {
  return Error::plain(messages::invalid_value(json::describe_found(found), expectation));
}

Done read_string(const Value& value, std::string& out) {
  if (value.kind() != Value::Kind::String) return std::unexpected(invalid_type(value, "a string"));
  out.assign(value.as_string());
  return {};
}

Done read_optional_string(const Value& value, std::optional<std::string>& out) {
  if (value.is_null()) {
    out.reset();
    return {};
  }
  std::string text;
  if (Done read = read_string(value, text); !read) return read;
  out = std::move(text);
  return {};
}

Done read_bool(const Value& value, bool& out) {
  if (value.kind() != Value::Kind::Bool) return std::unexpected(invalid_type(value, "a boolean"));
  out = value.as_bool();
  return {};
}

// An integer of the value's integer kinds within [min, max]; floating-point values are refused
// whatever they hold, so 30.0 is no u64.
template <class Int>
Done read_integer(const Value& value, std::string_view type_name, Int& out) {
  switch (value.kind()) {
    case Value::Kind::UInt:
      if (value.as_uint() > static_cast<std::uint64_t>(std::numeric_limits<Int>::max())) {
        return std::unexpected(invalid_value(value, type_name));
      }
      out = static_cast<Int>(value.as_uint());
      return {};
    case Value::Kind::NegInt:
      if constexpr (std::is_signed_v<Int>) {
        out = static_cast<Int>(value.as_neg_int());
        return {};
      } else {
        return std::unexpected(invalid_value(value, type_name));
      }
    default:
      return std::unexpected(invalid_type(value, type_name));
  }
}

template <class T, class ReadElement>
Done read_list(const Value& value, std::vector<T>& out, ReadElement&& read_element) {
  if (value.kind() != Value::Kind::Array) return std::unexpected(invalid_type(value, "a sequence"));
  std::vector<T> list;
  list.reserve(value.as_array().size());
  for (const Value& element : value.as_array()) {
    auto read = read_element(element);
    if (!read) return std::unexpected(std::move(read.error()));
    list.push_back(std::move(*read));
  }
  out = std::move(list);
  return {};
}

template <class T>
Done store(std::expected<T, Error> read, T& out) {
  if (!read) return std::unexpected(std::move(read.error()));
  out = std::move(*read);
  return {};
}

template <class Enum, std::size_t N>
std::expected<Enum, Error> enum_from_value(const Value& value,
                                           const std::array<std::string_view, N>& names) {
  auto by_name = [&](std::string_view name) -> std::expected<Enum, Error> {
    for (std::size_t i = 0; i < N; ++i) {
      if (names[i] == name) return static_cast<Enum>(i);
    }
    return std::unexpected(Error::plain(messages::unknown_variant(name, names)));
  };
  if (value.kind() == Value::Kind::String) return by_name(value.as_string());
  if (value.kind() == Value::Kind::Object) {
    const Value::Object& members = value.as_object();
    if (members.size() != 1) {
      return std::unexpected(
          Error::plain(messages::invalid_value(json::kDescribeMap, "map with a single key")));
    }
    auto variant = by_name(members.front().key);
    if (!variant) return variant;
    if (!members.front().value.is_null()) {
      return std::unexpected(invalid_type(members.front().value, "unit"));
    }
    return variant;
  }
  return std::unexpected(invalid_type(value, "string or map"));
}

// How each member type of the item records is read from a parsed value.
struct ValueFields {
  using Source = const Value&;

  static Done read(const Value& v, std::string& out) { return read_string(v, out); }
  static Done read(const Value& v, std::optional<std::string>& out) {
    return read_optional_string(v, out);
  }
  static Done read(const Value& v, bool& out) { return read_bool(v, out); }
  static Done read(const Value& v, std::int64_t& out) { return read_integer(v, "i64", out); }
  static Done read(const Value& v, std::uint32_t& out) { return read_integer(v, "u32", out); }
  static Done read(const Value& v, std::uint64_t& out) { return read_integer(v, "u64", out); }
  static Done read(const Value& v, ItemKind& out) { return store(item_kind_from_value(v), out); }
  static Done read(const Value& v, TotpAlgorithm& out) {
    return store(totp_algorithm_from_value(v), out);
  }
  static Done read(const Value& v, std::optional<LoginData>& out) {
    return store(login_data_from_value(v), out);
  }
  static Done read(const Value& v, std::optional<TotpData>& out) {
    return store(totp_data_from_value(v), out);
  }
  static Done read(const Value& v, std::vector<CustomField>& out) {
    return read_list(v, out, custom_field_from_value);
  }
};

template <class Record>
using ReadField = json::FieldReader<ValueFields, Record>;

using Readers = ItemFieldReaders<ValueFields>;

// Object form: members in the value's key order; array form: elements in declaration order.
// Gives the record once all of it has been read, or the first error; a half-read record is
// dropped with the error.
template <class Record, std::size_t N>
std::expected<Record, Error> read_record(const Value& value,
                                         const json::RecordDescription& description,
                                         const std::array<ReadField<Record>, N>& readers) {
  Record record;
  if (value.kind() == Value::Kind::Object) {
    std::uint64_t seen = 0;
    for (const json::Member& member : value.as_object()) {
      const std::ptrdiff_t field = description.find(member.key);
      if (field < 0) continue;
      seen |= std::uint64_t{1} << field;
      if (Done read = readers[static_cast<std::size_t>(field)](member.value, record); !read) {
        return std::unexpected(std::move(read.error()));
      }
    }
    for (std::size_t i = 0; i < N; ++i) {
      if (description.fields[i].required && !(seen & (std::uint64_t{1} << i))) {
        return std::unexpected(Error::plain(messages::missing_field(description.fields[i].key)));
      }
    }
    return record;
  }
  if (value.kind() == Value::Kind::Array) {
    const Value::Array& elements = value.as_array();
    const std::size_t given = std::min(elements.size(), N);
    for (std::size_t i = 0; i < given; ++i) {
      if (Done read = readers[i](elements[i], record); !read) {
        return std::unexpected(std::move(read.error()));
      }
    }
    for (std::size_t i = given; i < N; ++i) {
      if (description.fields[i].required) {
        return std::unexpected(Error::plain(
            messages::invalid_length(given, messages::array_expectation(description.name, N))));
      }
    }
    if (elements.size() > N) {
      return std::unexpected(
          Error::plain(messages::invalid_length(elements.size(), kFewerElements)));
    }
    return record;
  }
  return std::unexpected(invalid_type(value, messages::record_expectation(description.name)));
}

}  // namespace

std::expected<Item, Error> item_from_value(const Value& value) {
  return read_record(value, kItemRecord, Readers::item);
}

std::expected<std::optional<LoginData>, Error> login_data_from_value(const Value& value) {
  if (value.is_null()) return std::optional<LoginData>();
  auto login = read_record(value, kLoginDataRecord, Readers::login_data);
  if (!login) return std::unexpected(std::move(login.error()));
  return std::optional<LoginData>(std::move(*login));
}

std::expected<std::optional<TotpData>, Error> totp_data_from_value(const Value& value) {
  if (value.is_null()) return std::optional<TotpData>();
  auto totp = read_record(value, kTotpDataRecord, Readers::totp_data);
  if (!totp) return std::unexpected(std::move(totp.error()));
  return std::optional<TotpData>(std::move(*totp));
}

std::expected<CustomField, Error> custom_field_from_value(const Value& value) {
  return read_record(value, kCustomFieldRecord, Readers::custom_field);
}

std::expected<ItemKind, Error> item_kind_from_value(const Value& value) {
  return enum_from_value<ItemKind>(value, kItemKindNames);
}

std::expected<TotpAlgorithm, Error> totp_algorithm_from_value(const Value& value) {
  return enum_from_value<TotpAlgorithm>(value, kTotpAlgorithmNames);
}

std::string item_response_body(const Item& item) {
  std::string body;
  write_item_json(body, item);
  return body;
}

std::string totp_response_body(const TotpData& totp) {
  std::string body;
  write_totp_data_json(body, totp);
  return body;
}

}  // namespace qh::vault
