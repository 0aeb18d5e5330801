#pragma once

#include "core/src/json/binding.h"
#include "core/src/json/record.h"
#include "core/src/model/item.h"

// The declared fields of the item records and the member each is read into, shared by the
// reader of the vault's JSON text and the reader of the page's parsed arguments, so that both
// accept the same records. Each reader binds the members through its own policy `Reads` (see
// json/binding.h); a binding that does not match the field list does not compile.
namespace qh::vault {

inline constexpr json::Field kCustomFieldFields[] = {{"name", true}, {"value", true}, {"hidden"}};
inline constexpr json::RecordDescription kCustomFieldRecord{"CustomField", kCustomFieldFields};

template <class Reads>
inline constexpr json::Binding<Reads, CustomField> kCustomFieldBindings[] = {
    json::bind<Reads, &CustomField::name>("name"),
    json::bind<Reads, &CustomField::value>("value"),
    json::bind<Reads, &CustomField::hidden>("hidden"),
};

inline constexpr json::Field kLoginDataFields[] = {{"username"}, {"email"}, {"password"},
                                                   {"url"},      {"notes"}, {"custom_fields"}};
inline constexpr json::RecordDescription kLoginDataRecord{"LoginData", kLoginDataFields};

template <class Reads>
inline constexpr json::Binding<Reads, LoginData> kLoginDataBindings[] = {
    json::bind<Reads, &LoginData::username>("username"),
    json::bind<Reads, &LoginData::email>("email"),
    json::bind<Reads, &LoginData::password>("password"),
    json::bind<Reads, &LoginData::url>("url"),
    json::bind<Reads, &LoginData::notes>("notes"),
    json::bind<Reads, &LoginData::custom_fields>("custom_fields"),
};

inline constexpr json::Field kTotpDataFields[] = {{"secret", true}, {"issuer"}, {"account"},
                                                  {"algorithm"},    {"digits"}, {"period"}};
inline constexpr json::RecordDescription kTotpDataRecord{"TotpData", kTotpDataFields};

template <class Reads>
inline constexpr json::Binding<Reads, TotpData> kTotpDataBindings[] = {
    json::bind<Reads, &TotpData::secret>("secret"),
    json::bind<Reads, &TotpData::issuer>("issuer"),
    json::bind<Reads, &TotpData::account>("account"),
    json::bind<Reads, &TotpData::algorithm>("algorithm"),
    json::bind<Reads, &TotpData::digits>("digits"),
    json::bind<Reads, &TotpData::period>("period"),
};

inline constexpr json::Field kItemFields[] = {
    {"id", true}, {"kind", true}, {"title", true}, {"favorite"},   {"folder"},
    {"login"},    {"totp"},       {"note"},        {"created_at"}, {"updated_at"}};
inline constexpr json::RecordDescription kItemRecord{"Item", kItemFields};

template <class Reads>
inline constexpr json::Binding<Reads, Item> kItemBindings[] = {
    json::bind<Reads, &Item::id>("id"),
    json::bind<Reads, &Item::kind>("kind"),
    json::bind<Reads, &Item::title>("title"),
    json::bind<Reads, &Item::favorite>("favorite"),
    json::bind<Reads, &Item::folder>("folder"),
    json::bind<Reads, &Item::login>("login"),
    json::bind<Reads, &Item::totp>("totp"),
    json::bind<Reads, &Item::note>("note"),
    json::bind<Reads, &Item::created_at>("created_at"),
    json::bind<Reads, &Item::updated_at>("updated_at"),
};

// Each record's field readers in the order of its field list, for the reader policy `Reads`.
template <class Reads>
struct ItemFieldReaders {
  static constexpr auto custom_field =
      json::in_field_order(kCustomFieldFields, kCustomFieldBindings<Reads>);
  static constexpr auto login_data =
      json::in_field_order(kLoginDataFields, kLoginDataBindings<Reads>);
  static constexpr auto totp_data = json::in_field_order(kTotpDataFields, kTotpDataBindings<Reads>);
  static constexpr auto item = json::in_field_order(kItemFields, kItemBindings<Reads>);
};

}  // namespace qh::vault
