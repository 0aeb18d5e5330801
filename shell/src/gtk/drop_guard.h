#pragma once

typedef struct _WebKitWebView WebKitWebView;

namespace qh::shell {

// Keeps drops from loading anything into `view`. The engine loads a dropped link (a URI list,
// a file, a link in markup) into the page, a `javascript:` address included, which then runs as
// the page's own code and reaches every command; no setting of the engine turns that off. So
// every drop that offers anything but plain text ends here, before the engine sees it, and
// nothing comes of it. A drop of plain text still reaches the page: into a field it goes in as
// text, as a paste does, and elsewhere the engine does nothing with it. Main thread.
void guard_drops(WebKitWebView* view);

}  // namespace qh::shell
