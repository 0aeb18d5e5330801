#include "core/src/vault/item_json.h"

#include <utility>

#include "core/src/json/record.h"
#include "core/src/json/values.h"
#include "core/src/json/writer.h"
#include "core/src/vault/item_records.h"

namespace qh::vault {

namespace {

using json::Error;
using json::Field;
using json::Reader;
using json::RecordDescription;

constexpr Field kVaultDataFields[] = {{"items"}, {"folders"}};
constexpr RecordDescription kVaultDataRecord{"VaultData", kVaultDataFields};

// Gives the record once all of it has been read, or the first error; a half-read record is
// dropped with the error.
template <class T>
std::expected<T, Error> finished(T&& record, std::expected<void, Error>&& done) {
  if (!done) return std::unexpected(std::move(done.error()));
  return std::move(record);
}

void write_text(std::string& out, const std::string& text) {
  json::write_string(out, text);
}

}  // namespace

std::string_view item_kind_name(ItemKind kind) {
  return kItemKindNames[static_cast<std::size_t>(kind)];
}

std::string_view totp_algorithm_name(TotpAlgorithm algorithm) {
  return kTotpAlgorithmNames[static_cast<std::size_t>(algorithm)];
}

void write_custom_field_json(std::string& out, const CustomField& field) {
  out += "{\"name\":";
  json::write_string(out, field.name);
  out += ",\"value\":";
  json::write_string(out, field.value);
  out += ",\"hidden\":";
  json::write_bool(out, field.hidden);
  out += '}';
}

void write_login_data_json(std::string& out, const LoginData& login) {
  out += "{\"username\":";
  json::write_string(out, login.username);
  out += ",\"email\":";
  json::write_string(out, login.email);
  out += ",\"password\":";
  json::write_string(out, login.password);
  out += ",\"url\":";
  json::write_string(out, login.url);
  out += ",\"notes\":";
  json::write_string(out, login.notes);
  out += ",\"custom_fields\":";
  json::write_list(out, login.custom_fields, write_custom_field_json);
  out += '}';
}

void write_totp_data_json(std::string& out, const TotpData& totp) {
  out += "{\"secret\":";
  json::write_string(out, totp.secret);
  out += ",\"issuer\":";
  json::write_string(out, totp.issuer);
  out += ",\"account\":";
  json::write_string(out, totp.account);
  out += ",\"algorithm\":";
  json::write_string(out, totp_algorithm_name(totp.algorithm));
  out += ",\"digits\":";
  json::write_u64(out, totp.digits);
  out += ",\"period\":";
  json::write_u64(out, totp.period);
  out += '}';
}

void write_item_json(std::string& out, const Item& item) {
  out += "{\"id\":";
  json::write_string(out, item.id);
  out += ",\"kind\":";
  json::write_string(out, item_kind_name(item.kind));
  out += ",\"title\":";
  json::write_string(out, item.title);
  out += ",\"favorite\":";
  json::write_bool(out, item.favorite);
  out += ",\"folder\":";
  json::write_optional(out, item.folder, write_text);
  out += ",\"login\":";
  json::write_optional(out, item.login, write_login_data_json);
  out += ",\"totp\":";
  json::write_optional(out, item.totp, write_totp_data_json);
  out += ",\"note\":";
  json::write_optional(out, item.note, write_text);
  out += ",\"created_at\":";
  json::write_i64(out, item.created_at);
  out += ",\"updated_at\":";
  json::write_i64(out, item.updated_at);
  out += '}';
}

void write_vault_data_json(std::string& out, const VaultData& data) {
  out += "{\"items\":";
  json::write_list(out, data.items, write_item_json);
  out += ",\"folders\":";
  json::write_list(out, data.folders, write_text);
  out += '}';
}

std::expected<ItemKind, Error> read_item_kind_json(Reader& r) {
  auto index = json::read_enum(r, kItemKindNames);
  if (!index) return std::unexpected(std::move(index.error()));
  return static_cast<ItemKind>(*index);
}

std::expected<TotpAlgorithm, Error> read_totp_algorithm_json(Reader& r) {
  auto index = json::read_enum(r, kTotpAlgorithmNames);
  if (!index) return std::unexpected(std::move(index.error()));
  return static_cast<TotpAlgorithm>(*index);
}

std::expected<CustomField, Error> read_custom_field_json(Reader& r) {
  CustomField field;
  auto done = json::read_record(r, kCustomFieldRecord, [&](std::size_t index) {
    switch (index) {
      case 0:
        return json::read_string(r, field.name);
      case 1:
        return json::read_string(r, field.value);
      default:
        return json::read_bool(r, field.hidden);
    }
  });
  return finished(std::move(field), std::move(done));
}

std::expected<LoginData, Error> read_login_data_json(Reader& r) {
  LoginData login;
  auto done = json::read_record(r, kLoginDataRecord, [&](std::size_t index) {
    switch (index) {
      case 0:
        return json::read_string(r, login.username);
      case 1:
        return json::read_string(r, login.email);
      case 2:
        return json::read_string(r, login.password);
      case 3:
        return json::read_string(r, login.url);
      case 4:
        return json::read_string(r, login.notes);
      default:
        return json::read_list(r, login.custom_fields, read_custom_field_json);
    }
  });
  return finished(std::move(login), std::move(done));
}

std::expected<TotpData, Error> read_totp_data_json(Reader& r) {
  TotpData totp;
  auto done = json::read_record(r, kTotpDataRecord, [&](std::size_t index) {
    switch (index) {
      case 0:
        return json::read_string(r, totp.secret);
      case 1:
        return json::read_string(r, totp.issuer);
      case 2:
        return json::read_string(r, totp.account);
      case 3:
        return json::read_into(r, totp.algorithm, read_totp_algorithm_json);
      case 4:
        return json::read_u32(r, totp.digits);
      default:
        return json::read_u64(r, totp.period);
    }
  });
  return finished(std::move(totp), std::move(done));
}

std::expected<Item, Error> read_item_json(Reader& r) {
  Item item;
  auto done = json::read_record(r, kItemRecord, [&](std::size_t index) {
    switch (index) {
      case 0:
        return json::read_string(r, item.id);
      case 1:
        return json::read_into(r, item.kind, read_item_kind_json);
      case 2:
        return json::read_string(r, item.title);
      case 3:
        return json::read_bool(r, item.favorite);
      case 4:
        return json::read_optional(r, item.folder, json::read_string);
      case 5:
        return json::read_optional(r, item.login, read_login_data_json);
      case 6:
        return json::read_optional(r, item.totp, read_totp_data_json);
      case 7:
        return json::read_optional(r, item.note, json::read_string);
      case 8:
        return json::read_i64(r, item.created_at);
      default:
        return json::read_i64(r, item.updated_at);
    }
  });
  return finished(std::move(item), std::move(done));
}

std::expected<VaultData, Error> read_vault_data_json(Reader& r) {
  VaultData data;
  auto done = json::read_record(r, kVaultDataRecord, [&](std::size_t index) {
    if (index == 0) return json::read_list(r, data.items, read_item_json);
    return json::read_list(r, data.folders, json::read_string);
  });
  return finished(std::move(data), std::move(done));
}

std::expected<VaultData, Error> read_vault_data_document(std::string_view text) {
  return json::read_document(text, read_vault_data_json);
}

std::expected<Item, Error> read_item_document(std::string_view text) {
  return json::read_document(text, read_item_json);
}

std::expected<TotpData, Error> read_totp_data_document(std::string_view text) {
  return json::read_document(text, read_totp_data_json);
}

}  // namespace qh::vault
