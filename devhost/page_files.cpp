#include "devhost/page_files.h"

#include <memory>

#ifdef QH_DEVHOST_HAS_EMBEDDED_PAGE
#include "shell/src/assets/asset_set.h"
#include "shell/src/assets/embedded.h"
#endif

namespace qh::devhost {

PageSource embedded_page() {
#ifdef QH_DEVHOST_HAS_EMBEDDED_PAGE
  auto assets = std::make_shared<shell::AssetSet>(shell::embedded_asset_table());
  assets->setup();
  return [assets](std::string_view path) -> std::optional<PageFile> {
    auto served = shell::serve_asset(*assets, path);
    if (!served) return std::nullopt;
    return PageFile{std::move(served->bytes), std::string(served->content_type)};
  };
#else
  return [](std::string_view) -> std::optional<PageFile> { return std::nullopt; };
#endif
}

}  // namespace qh::devhost
