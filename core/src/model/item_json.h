#pragma once

#include <array>
#include <expected>
#include <string>
#include <string_view>

#include "core/src/json/error.h"
#include "core/src/json/reader.h"
#include "core/src/model/item.h"

// The JSON forms of the vault's content. Writers append compact JSON to `out` (keys in
// declaration order, every key present, absent values as null) and cannot fail. Readers take a
// reader positioned at the start of a value and give the whole record or the first error.
namespace qh::vault {

// The JSON names of the enum variants, in declaration order (the enum's numeric order).
inline constexpr std::array<std::string_view, 4> kItemKindNames = {"login", "totp", "note", "card"};
inline constexpr std::array<std::string_view, 3> kTotpAlgorithmNames = {"Sha1", "Sha256", "Sha512"};

std::string_view item_kind_name(ItemKind kind);
std::string_view totp_algorithm_name(TotpAlgorithm algorithm);

void write_custom_field_json(std::string& out, const CustomField& field);
void write_login_data_json(std::string& out, const LoginData& login);
void write_totp_data_json(std::string& out, const TotpData& totp);
void write_item_json(std::string& out, const Item& item);
void write_vault_data_json(std::string& out, const VaultData& data);

std::expected<ItemKind, json::Error> read_item_kind_json(json::Reader& r);
std::expected<TotpAlgorithm, json::Error> read_totp_algorithm_json(json::Reader& r);
std::expected<CustomField, json::Error> read_custom_field_json(json::Reader& r);
std::expected<LoginData, json::Error> read_login_data_json(json::Reader& r);
std::expected<TotpData, json::Error> read_totp_data_json(json::Reader& r);
std::expected<Item, json::Error> read_item_json(json::Reader& r);
std::expected<VaultData, json::Error> read_vault_data_json(json::Reader& r);

// Whole documents: one value, then only white space.
std::expected<VaultData, json::Error> read_vault_data_document(std::string_view text);
std::expected<Item, json::Error> read_item_document(std::string_view text);
std::expected<TotpData, json::Error> read_totp_data_document(std::string_view text);

}  // namespace qh::vault
