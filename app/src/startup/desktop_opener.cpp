#include "app/src/startup/desktop_opener.h"

#include <glib.h>

#include <future>
#include <memory>

#include "shell/src/gtk/opener.h"

namespace qh::app {

namespace {

struct Launch {
  std::string url;
  std::promise<std::expected<void, std::string>> outcome;
};

}  // namespace

sync::UrlOpener desktop_opener() {
  return [](const std::string& url) -> std::expected<void, std::string> {
    auto launch = std::make_shared<Launch>();
    launch->url = url;
    auto outcome = launch->outcome.get_future();
    // GIO reports on the main loop, where the launch must start as well.
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          auto* held = static_cast<std::shared_ptr<Launch>*>(data);
          std::shared_ptr<Launch> launch = *held;
          shell::launch_default_app(launch->url, [launch](std::expected<void, std::string> opened) {
            launch->outcome.set_value(std::move(opened));
          });
          return G_SOURCE_REMOVE;
        },
        new std::shared_ptr<Launch>(launch),
        [](gpointer data) { delete static_cast<std::shared_ptr<Launch>*>(data); });
    return outcome.get();
  };
}

}  // namespace qh::app
