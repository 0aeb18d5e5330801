#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "shell/src/ipc/call.h"
#include "shell/src/ipc/plugin.h"
#include "shell/src/permissions/table.h"

namespace qh::shell {

// Where a call comes from: the calling window's label and the kind of content that made it.
struct CallSource {
  std::string_view window;
  ExecutionContext context = ExecutionContext::local;
};

// The shell's texts for plugin calls that do not get through.
std::string not_allowed_text(std::string_view name);
std::string not_provided_text(std::string_view name);

// Sends every call to where it belongs and makes sure it is answered: "plugin:<name>|<command>"
// calls pass the permission table first and then go to their plugin; every other name goes to
// the application's invoke handler, and one it does not know is rejected as not found.
class CommandRouter {
 public:
  CommandRouter(const PermissionTable& permissions,
                std::span<const std::unique_ptr<Plugin>> plugins, InvokeHandler handler);

  void route(Call& call, const CallSource& source) const;

 private:
  const PermissionTable& permissions_;
  std::span<const std::unique_ptr<Plugin>> plugins_;
  InvokeHandler handler_;
};

}  // namespace qh::shell
