#include "app/src/startup/build_context.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "core/src/json/parse.h"
#include "harness/source_dir.h"
#include "shell/src/plugins/updater_plugin.h"
#include "shell/src/updater/updater.h"

namespace qh::app {
namespace {

using shell::ExecutionContext;

shell::AppContext context() {
  return build_context(shell::AssetSet(shell::AssetTable{}));
}

// The version the configuration document declares, read from the source tree, so that a
// version bump changes no test here.
std::string declared_version() {
  const auto file = testing::source_dir() / "app/quillhaven.json";
  std::ifstream in(file, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto document = json::parse_value(text);
  const json::Value* version = document ? document->find("version") : nullptr;
  if (version == nullptr || version->kind() != json::Value::Kind::String) {
    ADD_FAILURE() << "no version in " << file;
    return "";
  }
  return std::string(version->as_string());
}

TEST(BuildContext, IdentityAndTheMainWindow) {
  const auto ctx = context();
  EXPECT_EQ(ctx.config.product_name, "Quillhaven");
  EXPECT_EQ(ctx.config.version, declared_version());
  EXPECT_EQ(ctx.config.identifier, "works.tamberly.quillhaven");
  ASSERT_EQ(ctx.config.windows.size(), 1u);
  const auto& main = ctx.config.windows[0];
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.url, "index.html");
  EXPECT_EQ(main.title, "Quillhaven");
  EXPECT_EQ(main.width, 1040);
  EXPECT_EQ(main.height, 720);
  EXPECT_EQ(main.min_width, 880);
  EXPECT_EQ(main.min_height, 560);
  EXPECT_EQ(ctx.config.dev_url, "http://localhost:1420");
  EXPECT_EQ(ctx.config.frontend_dist, "../build");
  EXPECT_EQ(ctx.config.icons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                        "icons/128x128@2x.png", "icons/icon.icns",
                                                        "icons/icon.ico"}));
  ASSERT_NE(ctx.assets, nullptr);
}

TEST(BuildContext, PackageInformationAgreesWithTheVersion) {
  const auto ctx = context();
  EXPECT_EQ(ctx.package.name, "Quillhaven");
  const auto declared = shell::parse_semver(declared_version());
  ASSERT_TRUE(declared);
  EXPECT_EQ(ctx.package.version,
            (shell::SemanticVersion{declared->major, declared->minor, declared->patch}));
  EXPECT_EQ(ctx.package.authors, "TamberlyWorks");
  EXPECT_EQ(ctx.package.description, "Quillhaven \u2014 Passwort-Manager + 2FA-Authenticator");
  EXPECT_EQ(ctx.package.short_name, "quillhaven");
  // Updates are compared against the version the configuration declares, not a copy of it.
  EXPECT_EQ(shell::kRunningVersion, ctx.config.version);
}

TEST(BuildContext, UpdaterSettingsAreUsableAndOnlyThePublicKey) {
  const auto ctx = context();
  ASSERT_EQ(ctx.config.plugins.size(), 1u);
  const std::string& json = ctx.config.plugins.at("updater");
  EXPECT_TRUE(json.starts_with(R"({"endpoints":["https://)")) << json;  // keys in sorted order
  const auto settings = shell::parse_updater_settings(json);
  ASSERT_TRUE(settings) << settings.error();
  EXPECT_EQ(settings->endpoints.size(), 1u);
  EXPECT_TRUE(settings->endpoints[0].ends_with("/downloads/quillhaven/latest.json"));
  EXPECT_EQ(settings->endpoints[0].find('{'), std::string::npos);  // no placeholders
  EXPECT_EQ(settings->pubkey.size(), 152u);
  gsize length = 0;
  guchar* file = g_base64_decode(settings->pubkey.c_str(), &length);
  const std::string text(reinterpret_cast<char*>(file), length);
  g_free(file);
  EXPECT_TRUE(text.starts_with("untrusted comment: minisign public key")) << text;
  EXPECT_EQ(text.find("secret"), std::string::npos);
}

TEST(BuildContext, MainWindowHoldsExactlyTheDefaultGrants) {
  const auto ctx = context();
  const auto& table = ctx.permissions;
  EXPECT_EQ(table.allowed.size(), 100u);
  EXPECT_TRUE(table.denied.empty());
  for (const auto& [key, grants] : table.allowed) {
    ASSERT_EQ(grants.size(), 1u) << key;
    EXPECT_EQ(grants[0].context, ExecutionContext::local);
    EXPECT_EQ(grants[0].windows, std::vector<std::string>{"main"});
  }
  std::map<std::string, int> per_module;
  for (const auto& [key, grants] : table.allowed) {
    per_module[std::string(shell::split_plugin_command(key)->plugin)]++;
  }
  EXPECT_EQ(per_module, (std::map<std::string, int>{{"app", 8},
                                                    {"event", 4},
                                                    {"image", 5},
                                                    {"menu", 22},
                                                    {"opener", 2},
                                                    {"path", 8},
                                                    {"process", 2},
                                                    {"resources", 1},
                                                    {"tray", 12},
                                                    {"updater", 4},
                                                    {"webview", 4},
                                                    {"window", 28}}));

  for (const char* granted :
       {"plugin:updater|check", "plugin:updater|download_and_install", "plugin:process|restart",
        "plugin:app|version", "plugin:opener|open_url", "plugin:resources|close",
        "plugin:window|internal_toggle_maximize"}) {
    EXPECT_TRUE(table.allows(granted, "main", ExecutionContext::local)) << granted;
    EXPECT_FALSE(table.allows(granted, "main", ExecutionContext::remote)) << granted;
    EXPECT_FALSE(table.allows(granted, "settings", ExecutionContext::local)) << granted;
  }
  for (const char* refused :
       {"plugin:window|set_title", "plugin:window|close", "plugin:opener|open_path",
        "plugin:app|app_hide", "plugin:webview|print", "vault_exists"}) {
    EXPECT_FALSE(table.allows(refused, "main", ExecutionContext::local)) << refused;
  }
}

TEST(BuildContext, OpenerScopeAndManifests) {
  const auto ctx = context();
  const auto* scope = ctx.permissions.global_scope("opener");
  ASSERT_NE(scope, nullptr);
  EXPECT_EQ(scope->allow,
            (std::vector<std::string>{R"({"url":"mailto:*"})", R"({"url":"tel:*"})",
                                      R"({"url":"http://*"})", R"({"url":"https://*"})"}));
  EXPECT_TRUE(scope->deny.empty());
  EXPECT_EQ(ctx.permissions.global_scopes.size(), 1u);

  const auto& manifests = ctx.permissions.manifests;
  EXPECT_EQ(manifests.size(), 13u);
  EXPECT_EQ(manifests.at("opener").permissions.size(), 7u);
  EXPECT_EQ(manifests.at("process").permissions.size(), 4u);
  EXPECT_EQ(manifests.at("updater").permissions.size(), 8u);
  EXPECT_EQ(manifests.at("core").default_set.size(), 9u);
  const auto& download = manifests.at("updater").permissions.at("allow-download-and-install");
  EXPECT_EQ(download.allowed_commands, std::vector<std::string>{"download_and_install"});
  EXPECT_TRUE(manifests.at("opener").permissions.at("allow-default-urls").scope.has_value());
}

// The default window icon must be the 16 x 16 image of icon.ico, upright and in RGBA order.
TEST(BuildContext, DefaultWindowIconIsTheIcosSmallestImage) {
  const auto ctx = context();
  ASSERT_EQ(ctx.default_window_icon.width, 16u);
  ASSERT_EQ(ctx.default_window_icon.height, 16u);
  ASSERT_EQ(ctx.default_window_icon.rgba.size(), 1024u);

  const auto icon_file = testing::source_dir() / "app/icons/icon.ico";
  std::ifstream in(icon_file, std::ios::binary);
  ASSERT_TRUE(in) << "cannot read " << icon_file;
  const std::string ico((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(ico.size(), 6u + 16u) << icon_file;
  const auto u32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(ico[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(ico[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(ico[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(ico[at + 3])) << 24;
  };
  std::size_t offset = 0;
  const int images = static_cast<unsigned char>(ico[4]);
  for (int i = 0; i < images; ++i) {
    if (ico[6 + 16 * i] == 16) offset = u32(6 + 16 * i + 12);
  }
  ASSERT_NE(offset, 0u);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const std::size_t bgra = offset + 40 + ((15 - y) * 16 + x) * 4;
      const std::size_t rgba = (y * 16 + x) * 4;
      const auto& px = ctx.default_window_icon.rgba;
      ASSERT_EQ(px[rgba + 0], static_cast<unsigned char>(ico[bgra + 2])) << x << "," << y;
      ASSERT_EQ(px[rgba + 1], static_cast<unsigned char>(ico[bgra + 1]));
      ASSERT_EQ(px[rgba + 2], static_cast<unsigned char>(ico[bgra + 0]));
      ASSERT_EQ(px[rgba + 3], static_cast<unsigned char>(ico[bgra + 3]));
    }
  }
}

}  // namespace
}  // namespace qh::app
