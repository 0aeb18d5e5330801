#pragma once

#include <mutex>
#include <string>

#include "app/src/lib/app_state.h"
#include "app/src/lib/services.h"
#include "devhost/channels.h"
#include "devhost/http_request.h"
#include "devhost/page_files.h"
#include "shell/src/ipc/app_handle.h"
#include "shell/src/updater/updater.h"

namespace qh::devhost {

struct HttpResponse {
  int status = 200;
  std::string content_type;
  std::string body;
};

// Everything the requests of one devhost share.
struct Host {
  std::string token;
  std::string own_origin;  // "http://127.0.0.1:PORT"
  app::AppState state;
  // The updater's commands, with the endpoint, key and target that devhost was given.
  std::shared_ptr<shell::Updater> updater;
  ChannelMailbox channels;
  // The services the commands reach: the flags' service URLs, opener and sign-in wait.
  app::Services services;
  // After the state, so that it goes first: its pool finishes the tasks that use the state.
  shell::AppHandle app;
  PageSource page;
  // Synchronous commands run one after the other, as they do on the desktop's main thread.
  std::mutex dispatch_mutex;
};

// A request from a foreign Origin is refused first. POST /invoke/<name> runs the command
// (token checked first): the application's commands, the updater's "plugin:updater|..." and
// "plugin:process|restart", which devhost only acknowledges (it never replaces or restarts
// itself). POST /channel/<id> (token checked first) answers the JSON list of the messages sent
// to that channel since the last such request, waiting a moment for the first. GET and HEAD
// serve the page; anything else is refused.
HttpResponse respond(const HttpRequest& request, Host& host);

}  // namespace qh::devhost
