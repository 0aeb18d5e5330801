#include "core/src/vault/vault_file.h"

#include <array>

#include "core/src/json/record.h"
#include "core/src/json/values.h"
#include "core/src/json/writer.h"

namespace qh::vault {
namespace {

constexpr std::array<json::Field, 5> kKdfHeaderFields = {{
    {"algo", true},
    {"m_cost", true},
    {"t_cost", true},
    {"p_cost", true},
    {"salt", true},
}};
constexpr json::RecordDescription kKdfHeaderRecord{"KdfHeader", kKdfHeaderFields};

constexpr std::array<json::Field, 2> kBlobFields = {{
    {"nonce", true},
    {"ct", true},
}};
constexpr json::RecordDescription kBlobRecord{"Blob", kBlobFields};

constexpr std::array<json::Field, 6> kVaultFileFields = {{
    {"format", true},
    {"version", true},
    {"kdf", true},
    {"wrapped_key", true},
    {"vault", true},
    {"revision", false},
}};
constexpr json::RecordDescription kVaultFileRecord{"VaultFile", kVaultFileFields};

}  // namespace

void write_kdf_header_json(std::string& out, const KdfHeader& header) {
  out += "{\"algo\":";
  json::write_string(out, header.algo);
  out += ",\"m_cost\":";
  json::write_u64(out, header.m_cost);
  out += ",\"t_cost\":";
  json::write_u64(out, header.t_cost);
  out += ",\"p_cost\":";
  json::write_u64(out, header.p_cost);
  out += ",\"salt\":";
  json::write_string(out, header.salt);
  out += '}';
}

void write_blob_json(std::string& out, const Blob& blob) {
  out += "{\"nonce\":";
  json::write_string(out, blob.nonce);
  out += ",\"ct\":";
  json::write_string(out, blob.ct);
  out += '}';
}

void write_vault_file_json(std::string& out, const VaultFile& file) {
  out += "{\"format\":";
  json::write_string(out, file.format);
  out += ",\"version\":";
  json::write_u64(out, file.version);
  out += ",\"kdf\":";
  write_kdf_header_json(out, file.kdf);
  out += ",\"wrapped_key\":";
  write_blob_json(out, file.wrapped_key);
  out += ",\"vault\":";
  write_blob_json(out, file.vault);
  out += ",\"revision\":";
  json::write_u64(out, file.revision);
  out += '}';
}

std::expected<KdfHeader, json::Error> read_kdf_header_json(json::Reader& r) {
  KdfHeader header;
  auto read = json::read_record(r, kKdfHeaderRecord, [&](std::size_t field) {
    switch (field) {
      case 0:
        return json::read_string(r, header.algo);
      case 1:
        return json::read_u32(r, header.m_cost);
      case 2:
        return json::read_u32(r, header.t_cost);
      case 3:
        return json::read_u32(r, header.p_cost);
      default:
        return json::read_string(r, header.salt);
    }
  });
  if (!read) return std::unexpected(std::move(read.error()));
  return header;
}

std::expected<Blob, json::Error> read_blob_json(json::Reader& r) {
  Blob blob;
  auto read = json::read_record(r, kBlobRecord, [&](std::size_t field) {
    return field == 0 ? json::read_string(r, blob.nonce) : json::read_string(r, blob.ct);
  });
  if (!read) return std::unexpected(std::move(read.error()));
  return blob;
}

std::expected<VaultFile, json::Error> read_vault_file_json(json::Reader& r) {
  VaultFile file;
  auto read = json::read_record(r, kVaultFileRecord, [&](std::size_t field) {
    switch (field) {
      case 0:
        return json::read_string(r, file.format);
      case 1:
        return json::read_u32(r, file.version);
      case 2:
        return json::read_into(r, file.kdf, read_kdf_header_json);
      case 3:
        return json::read_into(r, file.wrapped_key, read_blob_json);
      case 4:
        return json::read_into(r, file.vault, read_blob_json);
      default:
        return json::read_u64(r, file.revision);
    }
  });
  if (!read) return std::unexpected(std::move(read.error()));
  return file;
}

std::expected<VaultFile, json::Error> read_vault_file_document(std::string_view text) {
  return json::read_document(text, read_vault_file_json);
}

}  // namespace qh::vault
