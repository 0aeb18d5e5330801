#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/src/assets/asset_set.h"
#include "shell/src/permissions/table.h"

namespace qh::shell {

// One window the shell creates when the application is built. Sizes are in logical pixels.
struct WindowConfig {
  std::string label;
  std::string url;  // a path of the embedded page, e.g. "index.html"
  std::string title;
  double width = 800;
  double height = 600;
  double min_width = 0;
  double min_height = 0;
};

struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowConfig> windows;
  std::string dev_url;        // only used by development builds, never by the shipped program
  std::string frontend_dist;  // where the page's build wrote the files that were packed
  std::vector<std::string> icons;
  // Plugin name -> its settings as compact JSON.
  std::map<std::string, std::string, std::less<>> plugins;
};

// The program's version as the platform takes it: MAJOR.MINOR.PATCH, nothing more.
struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;

  friend bool operator==(const SemanticVersion&, const SemanticVersion&) = default;
};

struct PackageInfo {
  std::string name;
  SemanticVersion version;
  std::string authors;
  std::string description;
  std::string short_name;
};

// A picture as 8-bit RGBA rows from top to bottom; the pixels are static data.
struct Icon {
  std::span<const std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Everything the shell is built from; made once before the shell starts, then only read.
struct AppContext {
  AppConfig config;
  PackageInfo package;
  Icon default_window_icon;
  PermissionTable permissions;
  std::unique_ptr<AssetSet> assets;
};

}  // namespace qh::shell
