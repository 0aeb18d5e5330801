#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/src/lib/app_state.h"
#include "app/src/lib/services.h"
#include "devhost/channels.h"
#include "devhost/http_request.h"
#include "devhost/page_files.h"
#include "shell/src/ipc/app_handle.h"
#include "shell/src/ipc/plugin.h"
#include "shell/src/permissions/table.h"
#include "shell/src/updater/updater.h"

namespace qh::devhost {

struct HttpResponse {
  int status = 200;
  std::string content_type;
  std::string body;
  std::string content_policy{};  // a Content-Security-Policy header's value, or none
};

// Everything the requests of one devhost share.
struct Host {
  std::string token;
  std::string own_origin;  // "http://127.0.0.1:PORT"
  app::AppState state;
  // Plugin calls pass the window's own permission table, as the main window's, on their way to
  // these plugins (devhost_plugins).
  shell::PermissionTable permissions;
  std::vector<std::unique_ptr<shell::Plugin>> plugins;
  ChannelMailbox channels;
  // The services the commands reach: the flags' service URLs, opener and sign-in wait.
  app::Services services;
  // After the state, so that it goes first: its pool finishes the tasks that use the state.
  shell::AppHandle app;
  PageSource page;
  // Synchronous commands run one after the other, as they do on the desktop's main thread.
  std::mutex dispatch_mutex;
};

// The plugins devhost provides: the updater, with the endpoint, key and target that devhost was
// given, and "process", whose `restart` devhost only acknowledges (it never replaces or
// restarts itself). A granted command of any other plugin is allowed but not provided.
std::vector<std::unique_ptr<shell::Plugin>> devhost_plugins(
    std::shared_ptr<shell::Updater> updater);

// The answer to a request whose head passed refuse_on_head (no foreign Origin reaches it).
// POST /invoke/<name> (token checked first) hands the call to the window's command router:
// "plugin:<name>|<command>" past the permission table to the plugins, every other name to the
// application's commands. POST /channel/<id> (token checked first) answers the JSON list of the
// messages sent to that channel since the last such request, waiting a moment for the first. GET
// and HEAD serve the page; anything else is refused.
HttpResponse respond(const HttpRequest& request, Host& host);

}  // namespace qh::devhost
