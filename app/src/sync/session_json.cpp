#include "app/src/sync/session_json.h"

#include "core/src/json/record.h"
#include "core/src/json/values.h"
#include "core/src/json/writer.h"

namespace qh::sync {

namespace {

constexpr json::Field kSessionFields[] = {
    {"sub", true},           {"name", true},       {"access_token", true},
    {"refresh_token", true}, {"expires_at", true}, {"last_revision", false},
};
constexpr json::RecordDescription kSessionRecord{"Session", kSessionFields};

}  // namespace

std::string session_to_json(const Session& session) {
  std::string out;
  out += "{\"sub\":";
  json::write_string(out, session.sub);
  out += ",\"name\":";
  json::write_string(out, session.name);
  out += ",\"access_token\":";
  json::write_string(out, session.access_token);
  out += ",\"refresh_token\":";
  json::write_string(out, session.refresh_token);
  out += ",\"expires_at\":";
  json::write_i64(out, session.expires_at);
  out += ",\"last_revision\":";
  json::write_u64(out, session.last_revision);
  out += '}';
  return out;
}

std::expected<Session, json::Error> session_from_json(std::string_view text) {
  return json::read_document(text, [](json::Reader& r) -> std::expected<Session, json::Error> {
    Session session;
    auto read = json::read_record(r, kSessionRecord, [&](std::size_t field) {
      switch (field) {
        case 0:
          return json::read_string(r, session.sub);
        case 1:
          return json::read_string(r, session.name);
        case 2:
          return json::read_string(r, session.access_token);
        case 3:
          return json::read_string(r, session.refresh_token);
        case 4:
          return json::read_i64(r, session.expires_at);
        default:
          return json::read_u64(r, session.last_revision);
      }
    });
    if (!read) return std::unexpected(std::move(read.error()));
    return session;
  });
}

}  // namespace qh::sync
