#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "shell/src/ipc/plugin.h"

namespace qh::shell {

struct Scope;

using LaunchDone = std::function<void(std::expected<void, std::string>)>;

// Opens a URL with whatever the system uses for its scheme and reports, possibly later, on the
// main thread, whether that worked.
using UrlLauncher = std::function<void(const std::string& url, LaunchDone done)>;

// The desktop's default application for the URL's scheme, through GIO, without blocking the
// window while the desktop starts it.
void launch_default_app(const std::string& url, LaunchDone done);

// Whether the opener's scope lets `url` be opened: it matches the "url" pattern of some allow
// entry and of no deny entry. No scope at all allows nothing.
bool url_in_scope(const Scope* scope, std::string_view url);

// The script added to every page: a click on a link to an http, https, mailto or tel address
// that asks for a new window (target "_blank", or Ctrl or Shift held) is sent to the system's
// browser instead of the web view.
extern const std::string_view kOpenerLinkScript;

// "opener": `open_url` within the scope of its grant.
std::unique_ptr<Plugin> make_opener_plugin(UrlLauncher launcher = launch_default_app);

}  // namespace qh::shell
