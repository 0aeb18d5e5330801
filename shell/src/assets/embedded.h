#pragma once

#include "shell/src/assets/asset_set.h"

namespace qh::shell {

// The page as packed into the program at build time; defined by the generated code of the
// qh_embedded_assets library.
const AssetTable& embedded_asset_table();

}  // namespace qh::shell
