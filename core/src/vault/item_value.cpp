#include "core/src/vault/item_value.h"

#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <string_view>

#include "core/src/json/describe.h"
#include "core/src/json/messages.h"
#include "core/src/json/record.h"
#include "core/src/vault/item_json.h"
#include "core/src/vault/item_records.h"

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

// Object form: members in the value's key order; array form: elements in declaration order.
// `read_field(index, value)` stores one field's value.
template <class ReadField>
Done read_record(const Value& value, const json::RecordDescription& record,
                 ReadField&& read_field) {
  if (value.kind() == Value::Kind::Object) {
    std::uint64_t seen = 0;
    for (const json::Member& member : value.as_object()) {
      const std::ptrdiff_t field = record.find(member.key);
      if (field < 0) continue;
      seen |= std::uint64_t{1} << field;
      if (Done read = read_field(static_cast<std::size_t>(field), member.value); !read) return read;
    }
    for (std::size_t i = 0; i < record.fields.size(); ++i) {
      if (record.fields[i].required && !(seen & (std::uint64_t{1} << i))) {
        return std::unexpected(Error::plain(messages::missing_field(record.fields[i].key)));
      }
    }
    return {};
  }
  if (value.kind() == Value::Kind::Array) {
    const Value::Array& elements = value.as_array();
    const std::size_t given = std::min(elements.size(), record.fields.size());
    for (std::size_t i = 0; i < given; ++i) {
      if (Done read = read_field(i, elements[i]); !read) return read;
    }
    for (std::size_t i = given; i < record.fields.size(); ++i) {
      if (record.fields[i].required) {
        return std::unexpected(Error::plain(messages::invalid_length(
            given, messages::array_expectation(record.name, record.fields.size()))));
      }
    }
    if (elements.size() > record.fields.size()) {
      return std::unexpected(
          Error::plain(messages::invalid_length(elements.size(), kFewerElements)));
    }
    return {};
  }
  return std::unexpected(invalid_type(value, messages::record_expectation(record.name)));
}

Done read_string(const Value& value, std::string& out) {
  if (value.kind() != Value::Kind::String) return std::unexpected(invalid_type(value, "a string"));
  out = value.as_string();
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

std::expected<LoginData, Error> login_record(const Value& value) {
  LoginData login;
  Done done = read_record(value, kLoginDataRecord, [&](std::size_t field, const Value& v) -> Done {
    switch (field) {
      case 0:
        return read_string(v, login.username);
      case 1:
        return read_string(v, login.email);
      case 2:
        return read_string(v, login.password);
      case 3:
        return read_string(v, login.url);
      case 4:
        return read_string(v, login.notes);
      default:
        return read_list(v, login.custom_fields, custom_field_from_value);
    }
  });
  if (!done) return std::unexpected(std::move(done.error()));
  return login;
}

std::expected<TotpData, Error> totp_record(const Value& value) {
  TotpData totp;
  Done done = read_record(value, kTotpDataRecord, [&](std::size_t field, const Value& v) -> Done {
    switch (field) {
      case 0:
        return read_string(v, totp.secret);
      case 1:
        return read_string(v, totp.issuer);
      case 2:
        return read_string(v, totp.account);
      case 3: {
        auto algorithm = totp_algorithm_from_value(v);
        if (!algorithm) return std::unexpected(std::move(algorithm.error()));
        totp.algorithm = *algorithm;
        return {};
      }
      case 4:
        return read_integer(v, "u32", totp.digits);
      default:
        return read_integer(v, "u64", totp.period);
    }
  });
  if (!done) return std::unexpected(std::move(done.error()));
  return totp;
}

}  // namespace

std::expected<Item, Error> item_from_value(const Value& value) {
  Item item;
  Done done = read_record(value, kItemRecord, [&](std::size_t field, const Value& v) -> Done {
    switch (field) {
      case 0:
        return read_string(v, item.id);
      case 1: {
        auto kind = item_kind_from_value(v);
        if (!kind) return std::unexpected(std::move(kind.error()));
        item.kind = *kind;
        return {};
      }
      case 2:
        return read_string(v, item.title);
      case 3:
        return read_bool(v, item.favorite);
      case 4:
        return read_optional_string(v, item.folder);
      case 5: {
        auto login = login_data_from_value(v);
        if (!login) return std::unexpected(std::move(login.error()));
        item.login = std::move(*login);
        return {};
      }
      case 6: {
        auto totp = totp_data_from_value(v);
        if (!totp) return std::unexpected(std::move(totp.error()));
        item.totp = std::move(*totp);
        return {};
      }
      case 7:
        return read_optional_string(v, item.note);
      case 8:
        return read_integer(v, "i64", item.created_at);
      default:
        return read_integer(v, "i64", item.updated_at);
    }
  });
  if (!done) return std::unexpected(std::move(done.error()));
  return item;
}

std::expected<std::optional<LoginData>, Error> login_data_from_value(const Value& value) {
  if (value.is_null()) return std::optional<LoginData>();
  auto login = login_record(value);
  if (!login) return std::unexpected(std::move(login.error()));
  return std::optional<LoginData>(std::move(*login));
}

std::expected<std::optional<TotpData>, Error> totp_data_from_value(const Value& value) {
  if (value.is_null()) return std::optional<TotpData>();
  auto totp = totp_record(value);
  if (!totp) return std::unexpected(std::move(totp.error()));
  return std::optional<TotpData>(std::move(*totp));
}

std::expected<CustomField, Error> custom_field_from_value(const Value& value) {
  CustomField custom;
  Done done =
      read_record(value, kCustomFieldRecord, [&](std::size_t field, const Value& v) -> Done {
        switch (field) {
          case 0:
            return read_string(v, custom.name);
          case 1:
            return read_string(v, custom.value);
          default:
            return read_bool(v, custom.hidden);
        }
      });
  if (!done) return std::unexpected(std::move(done.error()));
  return custom;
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
