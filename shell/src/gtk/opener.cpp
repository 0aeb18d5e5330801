#include "shell/src/gtk/opener.h"

#include <gio/gio.h>

#include <algorithm>

#include "core/src/json/parse.h"
#include "shell/src/gtk/own_environment.h"
#include "shell/src/ipc/keyed_args.h"
#include "shell/src/permissions/glob.h"
#include "shell/src/permissions/table.h"

namespace qh::shell {

const std::string_view kOpenerLinkScript = R"js((function () {
  const external = ['http:', 'https:', 'mailto:', 'tel:'];
  document.addEventListener('click', function (event) {
    if (event.defaultPrevented || event.button !== 0) return;
    const link = event.target instanceof Element ? event.target.closest('a[href]') : null;
    if (!link) return;
    const url = new URL(link.href, window.location.href);
    if (!external.includes(url.protocol)) return;
    if (link.target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    event.preventDefault();
    window.webkit.messageHandlers.ipc
      .postMessage(JSON.stringify({ cmd: 'plugin:opener|open_url', payload: { url: url.href } }))
      .catch(function (error) { console.error(error); });
  }, true);
})();
)js";

void launch_default_app(const std::string& url, LaunchDone done) {
  GAppLaunchContext* context = launch_context_without_own_variables();
  g_app_info_launch_default_for_uri_async(
      url.c_str(), context, nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<LaunchDone> done(static_cast<LaunchDone*>(data));
        GError* error = nullptr;
        if (g_app_info_launch_default_for_uri_finish(result, &error)) {
          (*done)({});
          return;
        }
        std::string message = error != nullptr ? error->message : "the URL could not be opened";
        g_clear_error(&error);
        (*done)(std::unexpected(std::move(message)));
      },
      new LaunchDone(std::move(done)));
  g_object_unref(context);
}

bool url_in_scope(const Scope* scope, std::string_view url) {
  if (scope == nullptr) return false;
  const auto matches = [url](const std::string& entry) {
    const auto parsed = json::parse_value(entry);
    const json::Value* pattern = parsed ? parsed->find("url", json::Value::Kind::String) : nullptr;
    return pattern != nullptr && glob_match(pattern->as_string(), url);
  };
  return std::ranges::any_of(scope->allow, matches) && std::ranges::none_of(scope->deny, matches);
}

namespace {

class OpenerPlugin final : public Plugin {
 public:
  explicit OpenerPlugin(UrlLauncher launcher) : launcher_(std::move(launcher)) {}

  std::string_view name() const override { return "opener"; }

  std::expected<void, std::string> initialize(PluginHost& host, std::string_view) override {
    host_ = &host;
    return {};
  }

  std::string_view init_script() const override { return kOpenerLinkScript; }

  bool handle(std::string_view command, Call& call) override {
    if (command != "open_url") return false;
    const auto url = plugin_args(call, command).string("url");
    if (!url) {
      call.resolver.reject_text(url.error());
    } else if (!url_in_scope(host_->global_scope(name()), *url)) {
      call.resolver.reject_text("Not allowed to open url " + *url);
    } else {
      launcher_(*url,
                [resolver = call.resolver, url = *url](std::expected<void, std::string> opened) {
                  if (opened) {
                    resolver.resolve("null");
                  } else {
                    resolver.reject_text("Failed to open " + url + ": " + opened.error());
                  }
                });
    }
    return true;
  }

 private:
  UrlLauncher launcher_;
  PluginHost* host_ = nullptr;
};

}  // namespace

std::unique_ptr<Plugin> make_opener_plugin(UrlLauncher launcher) {
  return std::make_unique<OpenerPlugin>(std::move(launcher));
}

}  // namespace qh::shell
