#include "app/src/startup/build_context.h"

#include <glib.h>

#include <stdexcept>
#include <utility>

#include "app/src/startup/config_data.h"
#include "shell/src/updater/semver.h"

namespace qh::app {
namespace {

std::vector<std::string> strings(std::span<const std::string_view> views) {
  return {views.begin(), views.end()};
}

void check_dev_url(std::string_view text) {
  const std::string url(text);
  GUri* parsed = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (parsed == nullptr) throw std::runtime_error("the development address is not a URL");
  g_uri_unref(parsed);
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

shell::PermissionTable permissions() {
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

}  // namespace

shell::AppContext build_context(shell::AssetSet assets) {
  shell::AppContext context;
  shell::AppConfig& app = context.config;
  app.product_name = std::string(config::product_name);
  app.version = std::string(config::version);
  app.identifier = std::string(config::identifier);
  for (const config::WindowData& window : config::windows) {
    app.windows.push_back({std::string(window.label), std::string(window.url),
                           std::string(window.title), window.width, window.height, window.min_width,
                           window.min_height});
  }
  check_dev_url(config::dev_url);
  app.dev_url = std::string(config::dev_url);
  app.frontend_dist = std::string(config::frontend_dist);
  app.icons = strings(config::icons);
  for (const config::PluginSettingsData& plugin : config::plugin_settings) {
    app.plugins.emplace(std::string(plugin.plugin), std::string(plugin.json));
  }

  context.assets = std::make_unique<shell::AssetSet>(std::move(assets));

  // The generator let only MAJOR.MINOR.PATCH through.
  const auto version = shell::parse_semver(config::version);
  if (!version || !version->pre_release.empty() || !version->build.empty()) {
    throw std::runtime_error("the version is not a semantic version");
  }
  context.package = {std::string(config::package_name),
                     {version->major, version->minor, version->patch},
                     std::string(config::package_authors),
                     std::string(config::package_description),
                     std::string(config::package_short_name)};

  context.permissions = permissions();
  context.default_window_icon = {config::default_window_icon_rgba,
                                 config::default_window_icon_width,
                                 config::default_window_icon_height};
  return context;
}

}  // namespace qh::app
