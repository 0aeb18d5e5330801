#include "shell/src/gtk/app.h"

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <cstdio>
#include <cstdlib>

#include "shell/src/gtk/automation.h"
#include "shell/src/gtk/clipboard_guard.h"
#include "shell/src/gtk/core_app.h"
#include "shell/src/gtk/inspector_switch.h"
#include "shell/src/gtk/key_translation.h"
#include "shell/src/gtk/own_environment.h"
#include "shell/src/gtk/painting.h"
#include "shell/src/gtk/scheme.h"
#include "shell/src/gtk/single_instance.h"
#include "shell/src/gtk/window.h"
#include "shell/src/ipc/blocking_pool.h"
#include "shell/src/ipc/router.h"
#include "shell/src/plugins/restart.h"

namespace qh::shell {

struct App::Impl {
  AppContext context;
  std::vector<std::unique_ptr<Plugin>> plugins;
  std::map<std::type_index, std::shared_ptr<void>> states;
  std::shared_ptr<BlockingPool> pool = std::make_shared<BlockingPool>();
  std::unique_ptr<CommandRouter> router;
  WebKitWebContext* web_context = nullptr;
#ifdef QH_AUTOMATION
  std::unique_ptr<AutomationHost> automation;
#endif
  std::vector<std::unique_ptr<WebWindow>> windows;
  std::unique_ptr<SingleInstance> instance;
  std::unique_ptr<PrimarySelectionGuard> primary_selection;
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  int exit_code = 0;
  // Where the executable lay when the program started. An update replaces that file, and
  // /proc/self/exe would still name the old, replaced one.
  std::string executable = executable_path();

  ~Impl() {
#ifdef QH_AUTOMATION
    automation.reset();
#endif
    windows.clear();
    primary_selection.reset();
    instance.reset();
    if (web_context != nullptr) g_object_unref(web_context);
    g_main_loop_unref(loop);
  }
};

Builder& Builder::plugin(std::unique_ptr<Plugin> plugin) {
  plugins_.push_back(std::move(plugin));
  return *this;
}

Builder& Builder::invoke_handler(InvokeHandler handler) {
  handler_ = std::move(handler);
  return *this;
}

#ifdef QH_AUTOMATION
Builder& Builder::allow_automation() {
  automation_ = true;
  return *this;
}
#endif

Builder& Builder::on_page_lost(std::function<void()> handler) {
  on_page_lost_ = std::move(handler);
  return *this;
}

Builder& Builder::single_instance(std::function<void()> on_primary) {
  on_primary_ = std::move(on_primary);
  return *this;
}

std::expected<std::unique_ptr<App>, std::string> Builder::build(AppContext context) {
  if (!context.assets) return std::unexpected(std::string("the context holds no asset set"));
  g_set_application_name(context.config.product_name.c_str());
  choose_painting();
  refuse_inspector_at_start();
  zero_served_clipboard_bytes();
  if (!gtk_init_check())
    return std::unexpected(std::string("cannot open a display for the window"));
  keep_typed_text_out_of_text_buffers();
  apply_painting_to(gtk_settings_get_default());

  auto impl = std::make_unique<App::Impl>();
  impl->context = std::move(context);
  impl->plugins.push_back(make_core_app_module());
  for (auto& plugin : plugins_) impl->plugins.push_back(std::move(plugin));
  plugins_.clear();
  impl->states = std::move(states_);
  impl->router = std::make_unique<CommandRouter>(impl->context.permissions, impl->plugins,
                                                 std::move(handler_));

  std::unique_ptr<App> app(new App(std::move(impl)));
  App::Impl& state = *app->impl_;
  if (on_primary_) {
    auto instance = SingleInstance::claim(state.context.config.identifier, [raw = app.get()] {
      if (GtkWindow* window = raw->main_window()) gtk_window_present(window);
    });
    if (!instance) return std::unexpected(std::move(instance.error()));
    state.instance = std::move(*instance);
    if (!state.instance->primary()) return app;
    on_primary_();
  }
  for (const auto& plugin : state.plugins) {
    const auto& settings = state.context.config.plugins;
    const auto entry = settings.find(plugin->name());
    const std::string_view json =
        entry == settings.end() ? "null" : std::string_view(entry->second);
    if (auto started = plugin->initialize(*app, json); !started) {
      return std::unexpected(started.error());
    }
  }

  state.context.assets->setup();
  state.web_context = webkit_web_context_new();
  register_asset_scheme(state.web_context, *state.context.assets);
  WebKitNetworkSession* automation_session = nullptr;
#ifdef QH_AUTOMATION
  // Allowed before the window exists: its view is made for the sessions to come.
  if (automation_) {
    state.automation =
        std::make_unique<AutomationHost>(state.web_context, state.context.package,
                                         [raw = app.get()] { return raw->main_web_view(); });
    automation_session = webkit_web_context_get_network_session_for_automation(state.web_context);
  }
#endif

  std::vector<std::string_view> scripts;
  for (const auto& plugin : state.plugins) {
    if (const auto script = plugin->init_script(); !script.empty()) scripts.push_back(script);
  }
  const AppHandle handle(state.context.config.identifier, std::nullopt, state.pool);
  state.primary_selection = std::make_unique<PrimarySelectionGuard>();
  const auto give_up = [raw = app.get()] {
    std::fputs("The page's web process keeps ending; the program ends too.\n", stderr);
    raw->exit(1);
  };
  for (const WindowConfig& window : state.context.config.windows) {
    state.windows.push_back(std::make_unique<WebWindow>(WebWindowSetup{
        window, state.context.default_window_icon, state.web_context, scripts, *state.router,
        handle, [raw = app.get()] { raw->exit(0); }, on_page_lost_, give_up, automation_session}));
  }
  return app;
}

App::App(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

App::~App() = default;

int App::run_loop(const RunEventHandler& on_event) {
  if (handed_over()) return 0;
  if (on_event) on_event(RunEvent::ready);
  g_main_loop_run(impl_->loop);
  // Other programs could still paste it, or a clipboard history keep it, after this one ends.
  withdraw_page_copies();
  if (on_event) on_event(RunEvent::exit);
  return impl_->exit_code;
}

void App::run(const RunEventHandler& on_event) {
  const int code = run_loop(on_event);
  std::fflush(nullptr);
  // Blocking work still running on the pool (a sign-in waiting for the browser) must not hold
  // the exit up, so the process ends here without unwinding.
  std::_Exit(code);
}

bool App::handed_over() const {
  return impl_->instance && !impl_->instance->primary();
}

GtkWindow* App::main_window() const {
  return impl_->windows.empty() ? nullptr : impl_->windows.front()->window();
}

WebKitWebView* App::main_web_view() const {
  return impl_->windows.empty() ? nullptr : impl_->windows.front()->web_view();
}

void App::renew_pages() {
  for (const auto& window : impl_->windows) window->renew_page();
}

const AppContext& App::context() const {
  return impl_->context;
}

const Scope* App::global_scope(std::string_view plugin) const {
  return impl_->context.permissions.global_scope(plugin);
}

void App::exit(int code) {
  impl_->exit_code = code;
  g_main_loop_quit(impl_->loop);
}

const std::string& App::executable() const {
  return impl_->executable;
}

std::string App::restart() {
  // The fresh start tunes itself anew, from the user's environment.
  forget_own_variables();
  return restart_process(impl_->executable);
}

}  // namespace qh::shell
