#include "shell/src/permissions/table.h"

#include <algorithm>

#include "shell/src/permissions/glob.h"

namespace qh::shell {
namespace {

bool matches(const std::vector<Grant>& grants, std::string_view window, ExecutionContext origin) {
  return std::ranges::any_of(grants, [&](const Grant& grant) {
    if (grant.context != origin) return false;
    return std::ranges::any_of(
        grant.windows, [&](const std::string& pattern) { return glob_match(pattern, window); });
  });
}

}  // namespace

std::optional<PluginCommand> split_plugin_command(std::string_view name) {
  constexpr std::string_view kPrefix = "plugin:";
  if (!name.starts_with(kPrefix)) return std::nullopt;
  name.remove_prefix(kPrefix.size());
  const auto bar = name.find('|');
  if (bar == std::string_view::npos || bar == 0 || bar + 1 == name.size()) return std::nullopt;
  return PluginCommand{name.substr(0, bar), name.substr(bar + 1)};
}

bool PermissionTable::allows(std::string_view key, std::string_view window,
                             ExecutionContext origin) const {
  if (const auto it = denied.find(key); it != denied.end() && matches(it->second, window, origin)) {
    return false;
  }
  const auto it = allowed.find(key);
  return it != allowed.end() && matches(it->second, window, origin);
}

const Scope* PermissionTable::global_scope(std::string_view plugin) const {
  const auto it = global_scopes.find(plugin);
  return it == global_scopes.end() ? nullptr : &it->second;
}

}  // namespace qh::shell
