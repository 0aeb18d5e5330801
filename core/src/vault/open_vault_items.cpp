#include <algorithm>

#include "core/src/vault/open_vault.h"
#include "core/src/vault/uuid.h"

namespace qh::vault {
namespace {

// Removes every item with `id` in one pass, keeping the order of the others.
void remove_items_with_id(std::vector<Item>& items, std::string_view id) {
  std::erase_if(items, [id](const Item& item) { return item.id == id; });
}

}  // namespace

const Item* OpenVault::get_item(std::string_view id) const {
  auto found = std::ranges::find(data_.items, id, &Item::id);
  return found == data_.items.end() ? nullptr : &*found;
}

std::expected<std::string, VaultError> OpenVault::add_item(Item item, std::int64_t now,
                                                           sys::RandomSource& random) {
  if (item.id.empty()) {
    auto id = new_uuid_v4(random);
    if (!id) return std::unexpected(std::move(id.error()));
    item.id = std::move(*id);
  }
  item.created_at = now;
  item.updated_at = now;
  data_.items.push_back(std::move(item));
  return data_.items.back().id;
}

std::expected<void, VaultError> OpenVault::update_item(Item item, std::int64_t now) {
  auto found = std::ranges::find(data_.items, item.id, &Item::id);
  if (found == data_.items.end()) return std::unexpected(VaultError::not_found());
  item.created_at = found->created_at;
  item.updated_at = now;
  *found = std::move(item);
  return {};
}

std::expected<void, VaultError> OpenVault::delete_item(std::string_view id) {
  const std::size_t before = data_.items.size();
  remove_items_with_id(data_.items, id);
  if (data_.items.size() == before) return std::unexpected(VaultError::not_found());
  return {};
}

}  // namespace qh::vault
