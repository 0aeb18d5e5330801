#include "devhost/page_files.h"

#include <memory>

#include "shell/src/assets/asset_set.h"
#include "shell/src/assets/embedded.h"

namespace qh::devhost {

PageSource embedded_page() {
  auto assets = std::make_shared<shell::AssetSet>(shell::embedded_asset_table());
  assets->setup();
  return [assets](std::string_view path) -> std::optional<PageFile> {
    auto served = shell::serve_asset(*assets, path);
    if (!served) return std::nullopt;
    return PageFile{std::move(served->bytes), std::string(served->content_type),
                    std::move(served->content_policy)};
  };
}

}  // namespace qh::devhost
