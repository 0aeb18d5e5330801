#pragma once

// The values of app/quillhaven.json and the resolved permissions of the main window, as the
// build generates them (tools/config/generate_config.cpp). Plain static data: nothing here is
// read from a file at run time.

#include <cstdint>
#include <span>
#include <string_view>

namespace qh::config {

struct WindowData {
  std::string_view label;
  std::string_view url;
  std::string_view title;
  double width;
  double height;
  double min_width;
  double min_height;
};

struct PluginSettingsData {
  std::string_view plugin;
  std::string_view json;  // compact JSON, object keys in sorted order
};

// A permission that carries a scope; its allow and deny entries are JSON texts.
struct ScopedPermissionData {
  std::string_view identifier;
  std::span<const std::string_view> allow;
  std::span<const std::string_view> deny;
};

struct ManifestData {
  std::string_view name;
  std::span<const std::string_view> default_set;
  std::span<const std::string_view> commands;
  std::span<const ScopedPermissionData> scoped;
};

// The global scope that a plugin's calls carry, gathered from the granted scoped permissions.
struct GlobalScopeData {
  std::string_view plugin;
  std::span<const std::string_view> allow;
  std::span<const std::string_view> deny;
};

struct GrantData {
  bool local;
  std::span<const std::string_view> windows;
};

extern const std::string_view product_name;
extern const std::string_view version;
extern const std::string_view identifier;
extern const std::string_view dev_url;
extern const std::string_view frontend_dist;
extern const std::span<const WindowData> windows;
extern const std::span<const std::string_view> icons;
extern const std::span<const PluginSettingsData> plugin_settings;

extern const std::string_view package_name;
extern const std::string_view package_short_name;
extern const std::string_view package_authors;
extern const std::string_view package_description;

// The 16 x 16 image of icons/icon.ico: 8-bit RGBA, rows from the top.
extern const std::span<const std::uint8_t> default_window_icon_rgba;
extern const std::uint32_t default_window_icon_width;
extern const std::uint32_t default_window_icon_height;

extern const std::span<const ManifestData> manifests;
// "plugin:<name>|<command>" keys, sorted by bytes; each has the one grant below.
extern const std::span<const std::string_view> allowed_commands;
extern const std::span<const std::string_view> denied_commands;
extern const GrantData main_grant;
extern const std::span<const GlobalScopeData> global_scopes;

}  // namespace qh::config
