#include <algorithm>

#include "core/src/model/uuid.h"
#include "core/src/vault/open_vault.h"

namespace qh::vault {

const Item* OpenVault::get_item(std::string_view id) const {
  auto found = std::ranges::find(data_.items, id, &Item::id);
  return found == data_.items.end() ? nullptr : &*found;
}

std::expected<std::string, VaultError> OpenVault::add_item(Item item, std::int64_t now,
                                                           sys::RandomSource& random, Undo* undo) {
  if (item.id.empty()) {
    auto id = new_uuid_v4(random);
    if (!id) return std::unexpected(std::move(id.error()));
    item.id = std::move(*id);
  }
  item.created_at = now;
  item.updated_at = now;
  data_.items.push_back(std::move(item));
  if (undo) undo->steps_.push_back({Undo::Step::Kind::Appended, data_.items.size() - 1, {}});
  return data_.items.back().id;
}

std::expected<void, VaultError> OpenVault::update_item(Item item, std::int64_t now, Undo* undo) {
  auto found = std::ranges::find(data_.items, item.id, &Item::id);
  if (found == data_.items.end()) return std::unexpected(VaultError::not_found());
  item.created_at = found->created_at;
  item.updated_at = now;
  if (undo) {
    const auto index = static_cast<std::size_t>(found - data_.items.begin());
    undo->steps_.push_back({Undo::Step::Kind::Replaced, index, std::move(*found)});
  }
  *found = std::move(item);
  return {};
}

std::expected<void, VaultError> OpenVault::delete_item(std::string_view id, Undo* undo) {
  auto& items = data_.items;
  const std::size_t before = items.size();
  // From the back, so that an undo taking the removals back newest first re-inserts each item
  // where it stood, in front of those that followed it.
  for (std::size_t index = before; index-- > 0;) {
    if (items[index].id != id) continue;
    const auto at = items.begin() + static_cast<std::ptrdiff_t>(index);
    if (undo) undo->steps_.push_back({Undo::Step::Kind::Removed, index, std::move(*at)});
    items.erase(at);
  }
  if (items.size() == before) return std::unexpected(VaultError::not_found());
  return {};
}

}  // namespace qh::vault
