#pragma once

#include <mutex>
#include <string>

#include "app/src/lib/app_state.h"
#include "devhost/http_request.h"
#include "devhost/page_files.h"
#include "shell/src/ipc/app_handle.h"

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
  // After the state, so that it goes first: its pool finishes the tasks that use the state.
  shell::AppHandle app;
  PageSource page;
  // Synchronous commands run one after the other, as they do on the desktop's main thread.
  std::mutex dispatch_mutex;
};

// A request from a foreign Origin is refused first. POST /invoke/<name> runs the command
// (token checked first); GET and HEAD serve the page; anything else is refused.
HttpResponse respond(const HttpRequest& request, Host& host);

}  // namespace qh::devhost
