#include <algorithm>
#include <string>
#include <unordered_map>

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

}  // namespace qh::vault
