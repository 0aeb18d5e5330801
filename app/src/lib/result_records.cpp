#include "app/src/lib/result_records.h"

#include "core/src/json/writer.h"

namespace qh::app {

namespace {

void write_summary(std::string& out, const ItemSummary& s) {
  out += "{\"id\":";
  json::write_string(out, s.id);
  out += ",\"kind\":";
  json::write_string(out, s.kind);
  out += ",\"title\":";
  json::write_string(out, s.title);
  out += ",\"subtitle\":";
  json::write_string(out, s.subtitle);
  out += ",\"favorite\":";
  json::write_bool(out, s.favorite);
  out += ",\"has_totp\":";
  json::write_bool(out, s.has_totp);
  out += '}';
}

}  // namespace

std::string item_summaries_body(const std::vector<ItemSummary>& summaries) {
  std::string out;
  // Most rows are short; one reservation avoids regrowing a large list many times.
  out.reserve(summaries.size() * 96 + 2);
  json::write_list(out, summaries, write_summary);
  return out;
}

std::string totp_code_body(const TotpCode& code) {
  std::string out = "{\"code\":";
  json::write_string(out, code.code);
  out += ",\"seconds_remaining\":";
  json::write_u64(out, code.seconds_remaining);
  out += ",\"period\":";
  json::write_u64(out, code.period);
  out += '}';
  return out;
}

std::string sync_status_body(const SyncStatus& status) {
  std::string out = "{\"connected\":";
  json::write_bool(out, status.connected);
  out += ",\"name\":";
  json::write_string(out, status.name);
  out += ",\"sub\":";
  json::write_string(out, status.sub);
  out += ",\"last_revision\":";
  json::write_u64(out, status.last_revision);
  out += '}';
  return out;
}

std::string sync_report_body(const SyncReport& report) {
  std::string out = "{\"revision\":";
  json::write_u64(out, report.revision);
  out += ",\"item_count\":";
  json::write_u64(out, report.item_count);
  out += '}';
  return out;
}

std::string account_info_body(const AccountInfo& account) {
  std::string out = "{\"sub\":";
  json::write_string(out, account.sub);
  out += ",\"name\":";
  json::write_string(out, account.name);
  out += '}';
  return out;
}

}  // namespace qh::app
