#pragma once

#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "shell/src/gtk/context.h"
#include "shell/src/gtk/fatal.h"
#include "shell/src/ipc/call.h"
#include "shell/src/ipc/plugin.h"

typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;

namespace qh::shell {

class App;

enum class RunEvent { ready, exit };
using RunEventHandler = std::function<void(RunEvent)>;

// Collects what the application is made of before any window exists: the plugins in the order
// they start, the state values that commands share, and the invoke handler.
class Builder {
 public:
  Builder& plugin(std::unique_ptr<Plugin> plugin);

  // Places a new T under the shell's management and returns it; it lives as long as the
  // application. One value per type: a second T is a programming error and ends the program.
  template <class T>
  T& manage() {
    auto [slot, inserted] = states_.try_emplace(std::type_index(typeid(T)));
    if (!inserted)
      fatal(std::string("state for type '") + typeid(T).name() + "' is already managed");
    auto value = std::make_shared<T>();
    slot->second = value;
    return *value;
  }

  // Replaces the default handler, which knows no command.
  Builder& invoke_handler(InvokeHandler handler);

#ifdef QH_AUTOMATION
  // Lets a WebDriver client that started the program drive its main window.
  Builder& allow_automation();
#endif
  // Makes the program the one instance of its identifier on the desktop session: when another
  // instance already runs, build() asks it to present its main window and gives an application
  // that has handed over and only ends; otherwise `on_primary` runs before any plugin starts or
  // any window exists, and a later start brings this instance's main window to the front.
  Builder& single_instance(std::function<void()> on_primary);

  // Runs when a window's page has ended unexpectedly with its web process, before the page is
  // loaded anew: whatever the page had opened through its commands is to be closed, as the new
  // page starts from nothing. A page that dies again and again is not loaded for ever: after
  // the third load within a minute the program ends.
  Builder& on_page_lost(std::function<void()> handler);

  // Starts the plugins in registration order and opens the context's windows with the embedded
  // page. The event loop does not run yet.
  std::expected<std::unique_ptr<App>, std::string> build(AppContext context);

 private:
  std::vector<std::unique_ptr<Plugin>> plugins_;
  std::map<std::type_index, std::shared_ptr<void>> states_;
  InvokeHandler handler_;
  bool automation_ = false;
  std::function<void()> on_primary_;
  std::function<void()> on_page_lost_;
};

// The running application: its windows, plugins, state and event loop.
class App final : public PluginHost {
 public:
  ~App() override;
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Runs the event loop until the window is closed or `exit` is asked for; returns the exit code.
  // An application that handed over to the running instance returns 0 at once.
  int run_loop(const RunEventHandler& on_event = {});
  // Runs the event loop, then ends the process with its exit code.
  [[noreturn]] void run(const RunEventHandler& on_event = {});

  // True when another instance of the program runs and was asked to show its window instead.
  bool handed_over() const;

  GtkWindow* main_window() const;
  WebKitWebView* main_web_view() const;
  // Gives every window's page a new web process (WebWindow::renew_page).
  void renew_pages();

  const AppContext& context() const override;
  const Scope* global_scope(std::string_view plugin) const override;
  void exit(int code) override;
  std::string restart() override;
  const std::string& executable() const override;

 private:
  friend class Builder;
  struct Impl;
  explicit App(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace qh::shell
