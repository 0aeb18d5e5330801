#include "app/src/lib/item_commands.h"

#include <mutex>

#include "app/src/lib/listing.h"
#include "app/src/lib/vault_commands.h"
#include "app/src/lib/vault_storage.h"
#include "core/src/totp/code.h"
#include "core/src/totp/otpauth.h"

namespace qh::app {

namespace {

std::unexpected<std::string> locked() {
  return std::unexpected(std::string(kVaultLocked));
}

}  // namespace

std::expected<std::vector<ItemSummary>, std::string> list_items(AppState& state) {
  std::lock_guard lock(state.open_vault_mutex);
  if (!state.open_vault) return locked();
  std::vector<ItemSummary> summaries = summarize_items(state.open_vault->data().items);
  sort_summaries(summaries);
  return summaries;
}

std::expected<vault::Item, std::string> get_item(AppState& state, std::string id) {
  std::lock_guard lock(state.open_vault_mutex);
  if (!state.open_vault) return locked();
  const vault::Item* item = state.open_vault->get_item(id);
  if (!item) return std::unexpected(std::string(kItemNotFound));
  return *item;
}

std::expected<std::string, std::string> save_item(const shell::AppHandle& app, AppState& state,
                                                  vault::Item item, const Services& services) {
  std::lock_guard lock(state.open_vault_mutex);
  if (!state.open_vault) return locked();
  vault::OpenVault& vault = *state.open_vault;
  const auto now = static_cast<std::int64_t>(services.now());
  auto undo = vault.undo_point();
  std::string stored_id;
  if (!item.id.empty() && vault.get_item(item.id)) {
    stored_id = item.id;
    if (auto updated = vault.update_item(std::move(item), now, &undo); !updated) {
      return std::unexpected(updated.error().message());
    }
  } else {
    auto added = vault.add_item(std::move(item), now, *services.random, &undo);
    if (!added) return std::unexpected(added.error().message());
    stored_id = std::move(*added);
  }
  if (auto written = persist(app, vault, services); !written) {
    std::move(undo).roll_back(vault);
    return std::unexpected(std::move(written.error()));
  }
  return stored_id;
}

std::expected<void, std::string> delete_item(const shell::AppHandle& app, AppState& state,
                                             std::string id, const Services& services) {
  std::lock_guard lock(state.open_vault_mutex);
  if (!state.open_vault) return locked();
  vault::OpenVault& vault = *state.open_vault;
  auto undo = vault.undo_point();
  if (auto deleted = vault.delete_item(id, &undo); !deleted) {
    return std::unexpected(deleted.error().message());
  }
  if (auto written = persist(app, vault, services); !written) {
    std::move(undo).roll_back(vault);
    return written;
  }
  return {};
}

std::expected<TotpCode, std::string> totp_code(AppState& state, std::string id,
                                               const Services& services) {
  std::lock_guard lock(state.open_vault_mutex);
  if (!state.open_vault) return locked();
  const vault::Item* item = state.open_vault->get_item(id);
  if (!item) return std::unexpected(std::string(kItemNotFound));
  if (!item->totp) return std::unexpected(std::string(kItemHasNoTotp));
  const vault::TotpData& totp = *item->totp;
  const std::uint64_t now = services.now();
  auto code = totp::code_at(totp, now);
  if (!code) return std::unexpected(code.error().message());
  return TotpCode{
      .code = std::move(*code),
      .seconds_remaining = totp::seconds_remaining_in_period(now, totp.period),
      .period = totp.period,
  };
}

std::expected<vault::TotpData, std::string> parse_otpauth(std::string uri) {
  auto parsed = totp::parse_otpauth_uri(uri);
  if (!parsed) return std::unexpected(parsed.error().message());
  return std::move(*parsed);
}

}  // namespace qh::app
