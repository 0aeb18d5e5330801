#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/src/vault/open_vault.h"

namespace qh::vault {
namespace {

using IdIndex = std::unordered_map<std::string, std::size_t>;

// id -> position; a later item with the same id overwrites the entry, so the index points at
// the last item that bears each id.
IdIndex index_items_by_id(const std::vector<Item>& items) {
  IdIndex index;
  index.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) index.insert_or_assign(items[i].id, i);
  return index;
}

// Items of `held` that were saved after `handed_off` was copied from it: new ids, or other
// content than in the copy.
std::vector<const Item*> saved_since(const VaultData& held, const VaultData& handed_off) {
  std::unordered_map<std::string_view, const Item*> before;
  for (const Item& item : handed_off.items) before.insert_or_assign(item.id, &item);
  std::vector<const Item*> saved;
  for (const Item& item : held.items) {
    auto found = before.find(item.id);
    if (found == before.end() || *found->second != item) saved.push_back(&item);
  }
  return saved;
}

}  // namespace

void OpenVault::merge_from(const VaultData& incoming) {
  std::vector<Item>& items = data_.items;
  IdIndex index = index_items_by_id(items);
  // By position, not by iterator: `incoming` may be this vault's own data, which grows below.
  const std::size_t incoming_count = incoming.items.size();
  for (std::size_t k = 0; k < incoming_count; ++k) {
    const Item& theirs = incoming.items[k];
    auto found = index.find(theirs.id);
    if (found != index.end()) {
      Item& ours = items[found->second];
      if (theirs.updated_at > ours.updated_at) ours = theirs;
      continue;
    }
    index.emplace(theirs.id, items.size());
    items.push_back(theirs);
  }

  std::vector<std::string>& folders = data_.folders;
  const std::size_t folder_count = incoming.folders.size();
  for (std::size_t k = 0; k < folder_count; ++k) {
    const std::string& name = incoming.folders[k];
    if (std::ranges::find(folders, name) == folders.end()) folders.push_back(name);
  }
}

void OpenVault::merge_saved_meanwhile(const VaultData& held, const VaultData& handed_off) {
  for (const Item* item : saved_since(held, handed_off)) {
    const Item* present = get_item(item->id);
    if (present && present->updated_at == item->updated_at && *present != *item) {
      // Keeps the stored created_at, which the save kept as well.
      (void)update_item(*item, item->updated_at);
    }
  }
  merge_from(held);
}

}  // namespace qh::vault
