#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "shell/src/ipc/call.h"

namespace qh::shell {

struct AppContext;
struct Scope;

// What a plugin may ask of the running application.
class PluginHost {
 public:
  virtual ~PluginHost() = default;
  virtual const AppContext& context() const = 0;
  // The scope that every allowed call of `plugin` carries; nullptr when it has none.
  virtual const Scope* global_scope(std::string_view plugin) const = 0;
  // Ends the event loop; the process then exits with `code`.
  virtual void exit(int code) = 0;
  // Replaces the process with a fresh start of the same executable; returns only on failure.
  virtual std::string restart() = 0;
  // Where the executable lay when the program started: the file an update replaces.
  virtual const std::string& executable() const = 0;
};

// A shell plugin: commands reached as "plugin:<name>|<command>" once the permission table lets
// the call through, and optionally a script added to every page before the page's own.
class Plugin {
 public:
  virtual ~Plugin() = default;

  virtual std::string_view name() const = 0;

  // Called once, in registration order, when the application is built. `settings_json` is the
  // plugin's entry of the configuration's plugin settings, or "null" when it has none.
  virtual std::expected<void, std::string> initialize(PluginHost& host,
                                                      std::string_view settings_json) = 0;

  virtual std::string_view init_script() const { return {}; }

  // Takes the call (and answers it, now or later) and returns true, or returns false without
  // touching the call when this plugin has no command of that name.
  virtual bool handle(std::string_view command, Call& call) = 0;
};

}  // namespace qh::shell
