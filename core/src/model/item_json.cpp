#include "core/src/model/item_json.h"

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/src/json/binding.h"
#include "core/src/json/record.h"
#include "core/src/json/values.h"
#include "core/src/json/writer.h"
#include "core/src/model/item_records.h"

namespace qh::vault {

namespace {

using json::Error;
using json::Field;
using json::Reader;
using json::RecordDescription;

using Done = std::expected<void, Error>;

constexpr Field kVaultDataFields[] = {{"items"}, {"folders"}};
constexpr RecordDescription kVaultDataRecord{"VaultData", kVaultDataFields};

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

namespace {

// How each member type of the vault's records is read from the JSON text.
struct TextFields {
  using Source = Reader&;

  static Done read(Reader& r, std::string& out) { return json::read_string(r, out); }
  static Done read(Reader& r, bool& out) { return json::read_bool(r, out); }
  static Done read(Reader& r, std::uint32_t& out) { return json::read_u32(r, out); }
  static Done read(Reader& r, std::uint64_t& out) { return json::read_u64(r, out); }
  static Done read(Reader& r, std::int64_t& out) { return json::read_i64(r, out); }
  static Done read(Reader& r, ItemKind& out) {
    return json::read_into(r, out, read_item_kind_json);
  }
  static Done read(Reader& r, TotpAlgorithm& out) {
    return json::read_into(r, out, read_totp_algorithm_json);
  }
  static Done read(Reader& r, std::optional<std::string>& out) {
    return json::read_optional(r, out, json::read_string);
  }
  static Done read(Reader& r, std::optional<LoginData>& out) {
    return json::read_optional(r, out, read_login_data_json);
  }
  static Done read(Reader& r, std::optional<TotpData>& out) {
    return json::read_optional(r, out, read_totp_data_json);
  }
  static Done read(Reader& r, std::vector<CustomField>& out) {
    return json::read_list(r, out, read_custom_field_json);
  }
  static Done read(Reader& r, std::vector<Item>& out) {
    return json::read_list(r, out, read_item_json);
  }
  static Done read(Reader& r, std::vector<std::string>& out) {
    return json::read_list(r, out, json::read_string);
  }
};

constexpr json::Binding<TextFields, VaultData> kVaultDataBindings[] = {
    json::bind<TextFields, &VaultData::items>("items"),
    json::bind<TextFields, &VaultData::folders>("folders"),
};

using Readers = ItemFieldReaders<TextFields>;
constexpr auto kVaultDataReaders = json::in_field_order(kVaultDataFields, kVaultDataBindings);

// Reads one record, each field by the reader bound to it. Gives the record once all of it has
// been read, or the first error; a half-read record is dropped with the error.
template <class Record, std::size_t N>
std::expected<Record, Error> read_bound_record(
    Reader& r, const RecordDescription& description,
    const std::array<json::FieldReader<TextFields, Record>, N>& readers) {
  Record record;
  auto done = json::read_record(r, description,
                                [&](std::size_t field) { return readers[field](r, record); });
  if (!done) return std::unexpected(std::move(done.error()));
  return record;
}

}  // namespace

std::expected<CustomField, Error> read_custom_field_json(Reader& r) {
  return read_bound_record(r, kCustomFieldRecord, Readers::custom_field);
}

std::expected<LoginData, Error> read_login_data_json(Reader& r) {
  return read_bound_record(r, kLoginDataRecord, Readers::login_data);
}

std::expected<TotpData, Error> read_totp_data_json(Reader& r) {
  return read_bound_record(r, kTotpDataRecord, Readers::totp_data);
}

std::expected<Item, Error> read_item_json(Reader& r) {
  return read_bound_record(r, kItemRecord, Readers::item);
}

std::expected<VaultData, Error> read_vault_data_json(Reader& r) {
  return read_bound_record(r, kVaultDataRecord, kVaultDataReaders);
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
