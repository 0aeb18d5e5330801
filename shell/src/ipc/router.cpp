#include "shell/src/ipc/router.h"

#include <utility>

namespace qh::shell {

std::string not_allowed_text(std::string_view name) {
  return "Command " + std::string(name) + " is not allowed in this window";
}

std::string not_provided_text(std::string_view name) {
  return "Command " + std::string(name) + " is allowed but this program does not provide it";
}

CommandRouter::CommandRouter(const PermissionTable& permissions,
                             std::span<const std::unique_ptr<Plugin>> plugins,
                             InvokeHandler handler)
    : permissions_(permissions), plugins_(plugins), handler_(std::move(handler)) {}

void CommandRouter::route(Call& call, const CallSource& source) const {
  if (call.name.starts_with("plugin:")) {
    const auto parts = split_plugin_command(call.name);
    if (!parts || !permissions_.allows(call.name, source.window, source.context)) {
      call.resolver.reject_text(not_allowed_text(call.name));
      return;
    }
    for (const auto& plugin : plugins_) {
      if (plugin->name() == parts->plugin) {
        if (plugin->handle(parts->command, call)) return;
        break;
      }
    }
    call.resolver.reject_text(not_provided_text(call.name));
    return;
  }
  if (!handler_ || !handler_(call)) {
    call.resolver.reject_text(command_not_found_text(call.name));
  }
}

}  // namespace qh::shell
