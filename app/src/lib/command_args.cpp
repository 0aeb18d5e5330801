#include "app/src/lib/command_args.h"

#include "core/src/model/item_value.h"

namespace qh::app {

std::expected<vault::Item, std::string> CommandArgs::item(std::string_view key) const {
  auto found = keyed_.member(key);
  if (!found) return std::unexpected(std::move(found.error()));
  auto item = vault::item_from_value(**found);
  if (!item) return std::unexpected(keyed_.invalid(key, item.error().message()));
  return std::move(*item);
}

}  // namespace qh::app
