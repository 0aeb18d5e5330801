#include "app/src/startup/build_context.h"

#include <glib.h>

#include <stdexcept>
#include <utility>

#include "app/src/startup/config_data.h"
#include "app/src/startup/window_permissions.h"
#include "shell/src/updater/semver.h"

namespace qh::app {
namespace {

void check_dev_url(std::string_view text) {
  const std::string url(text);
  GUri* parsed = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (parsed == nullptr) throw std::runtime_error("the development address is not a URL");
  g_uri_unref(parsed);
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
  app.icons = {config::icons.begin(), config::icons.end()};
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

  context.permissions = main_window_permissions();
  context.default_window_icon = {config::default_window_icon_rgba,
                                 config::default_window_icon_width,
                                 config::default_window_icon_height};
  return context;
}

}  // namespace qh::app
