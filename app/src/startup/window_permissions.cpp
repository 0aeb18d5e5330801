#include "app/src/startup/window_permissions.h"

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/src/startup/config_data.h"

namespace qh::app {
namespace {

std::vector<std::string> strings(std::span<const std::string_view> views) {
  return {views.begin(), views.end()};
}

// Each command of a manifest has an "allow-" and a "deny-" permission; a few permissions carry a
// scope instead of a command.
shell::Manifest manifest_from(const config::ManifestData& data) {
  shell::Manifest manifest;
  manifest.name = std::string(data.name);
  manifest.default_set = strings(data.default_set);
  for (const std::string_view command : data.commands) {
    std::string dashed(command);
    for (char& c : dashed) {
      if (c == '_') c = '-';
    }
    shell::Permission allow{"allow-" + dashed, {std::string(command)}, {}, std::nullopt};
    shell::Permission deny{"deny-" + dashed, {}, {std::string(command)}, std::nullopt};
    manifest.permissions.emplace(allow.identifier, std::move(allow));
    manifest.permissions.emplace(deny.identifier, std::move(deny));
  }
  for (const config::ScopedPermissionData& scoped : data.scoped) {
    shell::Permission permission{std::string(scoped.identifier),
                                 {},
                                 {},
                                 shell::Scope{strings(scoped.allow), strings(scoped.deny)}};
    manifest.permissions.emplace(permission.identifier, std::move(permission));
  }
  return manifest;
}

}  // namespace

shell::PermissionTable main_window_permissions() {
  shell::PermissionTable table;
  const shell::Grant grant{
      config::main_grant.local ? shell::ExecutionContext::local : shell::ExecutionContext::remote,
      strings(config::main_grant.windows),
      {}};
  for (const std::string_view key : config::allowed_commands) {
    table.allowed[std::string(key)].push_back(grant);
  }
  for (const std::string_view key : config::denied_commands) {
    table.denied[std::string(key)].push_back(grant);
  }
  for (const config::GlobalScopeData& scope : config::global_scopes) {
    table.global_scopes[std::string(scope.plugin)] =
        shell::Scope{strings(scope.allow), strings(scope.deny)};
  }
  for (const config::ManifestData& data : config::manifests) {
    table.manifests.emplace(std::string(data.name), manifest_from(data));
  }
  return table;
}

}  // namespace qh::app
