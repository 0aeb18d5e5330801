#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "app/src/lib/app_state.h"
#include "app/src/lib/result_records.h"
#include "app/src/lib/services.h"
#include "core/src/model/item.h"
#include "shell/src/ipc/app_handle.h"

namespace qh::app {

inline constexpr std::string_view kItemNotFound = "Eintrag nicht gefunden.";
inline constexpr std::string_view kItemHasNoTotp = "Eintrag hat kein TOTP.";

// Every entry's summary, favourites first, then by lower-cased title.
std::expected<std::vector<ItemSummary>, std::string> list_items(AppState& state);

// A copy of the first entry with the id.
std::expected<vault::Item, std::string> get_item(AppState& state, std::string id);

// Replaces the stored entry with the item's id, or adds the item (a new UUID for an empty id),
// and writes the vault. Answers the stored id. A failed write takes the change back.
std::expected<std::string, std::string> save_item(const shell::AppHandle& app, AppState& state,
                                                  vault::Item item, const Services& services);

// Removes every entry with the id and writes the vault. A failed write takes the removal back.
std::expected<void, std::string> delete_item(const shell::AppHandle& app, AppState& state,
                                             std::string id, const Services& services);

// The entry's current one-time code.
std::expected<TotpCode, std::string> totp_code(AppState& state, std::string id,
                                               const Services& services);

// One-time-code settings from an otpauth link; needs no open vault.
std::expected<vault::TotpData, std::string> parse_otpauth(std::string uri);

}  // namespace qh::app
