#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qh::app {

// One row of the vault list.
struct ItemSummary {
  std::string id;
  std::string kind;  // "login", "totp", "note" or "card"
  std::string title;
  std::string subtitle;
  bool favorite = false;
  bool has_totp = false;

  bool operator==(const ItemSummary&) const = default;
};

struct TotpCode {
  std::string code;
  std::uint64_t seconds_remaining = 0;
  std::uint64_t period = 0;  // as stored, also when 0
};

struct SyncStatus {
  bool connected = false;
  std::string name;
  std::string sub;
  std::uint64_t last_revision = 0;
};

struct SyncReport {
  std::uint64_t revision = 0;
  std::uint64_t item_count = 0;
};

struct AccountInfo {
  std::string sub;
  std::string name;
};

// Compact JSON objects with the fields in declaration order.
std::string item_summaries_body(const std::vector<ItemSummary>& summaries);
std::string totp_code_body(const TotpCode& code);
std::string sync_status_body(const SyncStatus& status);
std::string sync_report_body(const SyncReport& report);
std::string account_info_body(const AccountInfo& account);

}  // namespace qh::app
