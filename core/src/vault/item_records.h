#pragma once

#include "core/src/json/record.h"

// The declared fields of the item records, shared by the reader of the vault's JSON text and
// the reader of the page's parsed arguments, so that both accept the same records. The text
// reader switches on a field's place in these lists; the reader of parsed values binds each
// member to its field by key, checked against these lists when it compiles.
namespace qh::vault {

inline constexpr json::Field kCustomFieldFields[] = {{"name", true}, {"value", true}, {"hidden"}};
inline constexpr json::RecordDescription kCustomFieldRecord{"CustomField", kCustomFieldFields};

inline constexpr json::Field kLoginDataFields[] = {{"username"}, {"email"}, {"password"},
                                                   {"url"},      {"notes"}, {"custom_fields"}};
inline constexpr json::RecordDescription kLoginDataRecord{"LoginData", kLoginDataFields};

inline constexpr json::Field kTotpDataFields[] = {{"secret", true}, {"issuer"}, {"account"},
                                                  {"algorithm"},    {"digits"}, {"period"}};
inline constexpr json::RecordDescription kTotpDataRecord{"TotpData", kTotpDataFields};

inline constexpr json::Field kItemFields[] = {
    {"id", true}, {"kind", true}, {"title", true}, {"favorite"},   {"folder"},
    {"login"},    {"totp"},       {"note"},        {"created_at"}, {"updated_at"}};
inline constexpr json::RecordDescription kItemRecord{"Item", kItemFields};

}  // namespace qh::vault
