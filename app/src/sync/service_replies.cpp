#include "app/src/sync/service_replies.h"

#include "core/src/json/record.h"
#include "core/src/json/values.h"
#include "core/src/sys/wipe.h"
#include "net/src/http_client.h"

namespace qh::sync {

namespace {

constexpr json::Field kTokenRespFields[] = {
    {"access_token", true},
    {"refresh_token", false},
    {"expires_in", false},
};
constexpr json::RecordDescription kTokenRespRecord{"TokenResp", kTokenRespFields};

constexpr json::Field kMetaRespFields[] = {{"exists", true}, {"revision", true}};
constexpr json::RecordDescription kMetaRespRecord{"MetaResp", kMetaRespFields};

std::optional<std::string_view> string_member(const json::Value& reply, std::string_view key) {
  const json::Value* member = reply.find(key, json::Value::Kind::String);
  if (member == nullptr) return std::nullopt;
  return member->as_string();
}

}  // namespace

TokenResp::~TokenResp() {
  sys::wipe(access_token);
  sys::wipe(refresh_token);
}

std::optional<TokenResp> read_token_resp(std::string_view body) {
  auto read =
      json::read_document(body, [](json::Reader& r) -> std::expected<TokenResp, json::Error> {
        TokenResp reply;
        auto done = json::read_record(r, kTokenRespRecord, [&](std::size_t field) {
          switch (field) {
            case 0:
              return json::read_string(r, reply.access_token);
            case 1:
              return json::read_string(r, reply.refresh_token);
            default:
              return json::read_i64(r, reply.expires_in);
          }
        });
        if (!done) return std::unexpected(std::move(done.error()));
        return reply;
      });
  if (!read) return std::nullopt;
  // Every later request would carry it in its bearer header and fail to be built, until the
  // user signs out: such a reply is no usable answer, refused before anything is saved.
  if (!net::sendable_header_value(read->access_token)) return std::nullopt;
  return std::move(*read);
}

std::optional<MetaResp> read_meta_resp(std::string_view body) {
  auto read =
      json::read_document(body, [](json::Reader& r) -> std::expected<MetaResp, json::Error> {
        MetaResp reply;
        auto done = json::read_record(r, kMetaRespRecord, [&](std::size_t field) {
          return field == 0 ? json::read_bool(r, reply.exists) : json::read_u64(r, reply.revision);
        });
        if (!done) return std::unexpected(std::move(done.error()));
        return reply;
      });
  if (!read) return std::nullopt;
  return *read;
}

std::uint64_t reply_revision(const json::Value& reply) {
  const json::Value* revision = reply.find("revision", json::Value::Kind::UInt);
  return revision != nullptr ? revision->as_uint() : 0;
}

std::string reply_blob(const json::Value& reply) {
  return std::string(string_member(reply, "blob").value_or(std::string_view()));
}

std::optional<AccountIdentity> read_account_identity(const json::Value& reply) {
  const std::optional<std::string_view> sub = string_member(reply, "sub");
  if (!sub || sub->empty()) return std::nullopt;
  AccountIdentity identity{std::string(*sub), std::string(kDefaultDisplayName)};
  for (std::string_view key : {"name", "preferred_username", "mcname"}) {
    if (const std::optional<std::string_view> name = string_member(reply, key)) {
      identity.name = *name;
      break;
    }
  }
  return identity;
}

}  // namespace qh::sync
