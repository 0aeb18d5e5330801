#pragma once

#include <expected>
#include <optional>
#include <string>

#include "core/src/json/error.h"
#include "core/src/json/value.h"
#include "core/src/model/item.h"

// Items and one-time-code data at the command boundary: read from the JSON value into which the
// page's arguments were already parsed, and written as standalone response bodies.
//
// Reading follows the record rules, applied to a value instead of text: object members are
// examined in ascending byte order of their keys (the order the value holds them in), required
// fields are checked after all members, and no error carries a position.
namespace qh::vault {

std::expected<Item, json::Error> item_from_value(const json::Value& value);
// `null` is absent.
std::expected<std::optional<LoginData>, json::Error> login_data_from_value(
    const json::Value& value);
// `null` is absent.
std::expected<std::optional<TotpData>, json::Error> totp_data_from_value(const json::Value& value);
std::expected<CustomField, json::Error> custom_field_from_value(const json::Value& value);
// A variant name as a string, or an object with one member: the name as key, `null` as value.
std::expected<ItemKind, json::Error> item_kind_from_value(const json::Value& value);
std::expected<TotpAlgorithm, json::Error> totp_algorithm_from_value(const json::Value& value);

// The item as get_item answers it: the same text as the vault's own item JSON.
std::string item_response_body(const Item& item);
// The one-time-code data as parse_otpauth answers it.
std::string totp_response_body(const TotpData& totp);

}  // namespace qh::vault
