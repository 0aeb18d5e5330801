#pragma once

typedef struct _WebKitWebContext WebKitWebContext;

namespace qh::shell {

class AssetSet;

// Serves the program's own origin, quillhaven://localhost/, from the embedded asset set in
// `web_context`, with the fallbacks that give every unknown path the page shell. The scheme is
// secure (the page runs as a secure context) and may load module scripts of its own origin.
// `assets` must outlive the context.
void register_asset_scheme(WebKitWebContext* web_context, const AssetSet& assets);

}  // namespace qh::shell
