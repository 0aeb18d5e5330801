#include "tools/config/config_source.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace qh::config {
namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "cannot read " << path;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::uint8_t> bytes_of(const std::string& text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

// A 16 x 16, 32-bit icon whose pixels are all B=1 G=2 R=3 A=4, except the first pixel of the
// bitmap's last row (rows run from the bottom up: the image's top-left pixel), which is B=0xb0
// G=0x60 R=0xa0 A=0xff.
std::vector<std::uint8_t> small_icon() {
  std::vector<std::uint8_t> ico = {0, 0, 1, 0, 1, 0};  // reserved, type 1 (icon), one image
  const std::vector<std::uint8_t> entry = {16, 16, 0, 0, 1, 0, 32, 0, 0, 0, 0, 0, 22, 0, 0, 0};
  ico.insert(ico.end(), entry.begin(), entry.end());
  std::vector<std::uint8_t> header(40, 0);
  header[0] = 40;
  header[14] = 32;
  ico.insert(ico.end(), header.begin(), header.end());
  for (int pixel = 0; pixel < 256; ++pixel) {
    if (pixel == 15 * 16) {
      ico.insert(ico.end(), {0xb0, 0x60, 0xa0, 0xff});
    } else {
      ico.insert(ico.end(), {1, 2, 3, 4});
    }
  }
  return ico;
}

constexpr std::string_view kPubkey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgNDE4QzE1OUI3M0M4NEIzNwpSV1EzUzhoem14V01RW"
    "GtUT3BlZUh3cC9tS0d6R2VtTG9LVksvVm01VWRuaW42TlA0VXh3VVplaQo=";

std::string small_config() {
  return R"({"productName": "Demo", "version": "1.2.3", "identifier": "org.example.demo",
    "build": {"devUrl": "http://localhost:1", "frontendDist": "dist"},
    "app": {"windows": [{"label": "main", "url": "index.html", "title": "Demo \"Q\"",
                         "width": 800, "height": 600, "minWidth": 400, "minHeight": 300}]},
    "bundle": {"icon": ["a.png"]},
    "package": {"name": "Demo", "shortName": "demo", "authors": "Us", "description": "D"},
    "plugins": {"zeta": {"b": 1, "a": [true, null]},
                "updater": {"pubkey": ")" +
         std::string(kPubkey) + R"(", "endpoints": ["https://example.org/latest.json"]}}})";
}

constexpr std::string_view kSmallManifests = R"({
  "tool": {"default": ["allow-run", "allow-sites"], "commands": ["run", "stop_all"],
           "scopes": {"allow-sites": {"allow": [{"url": "https://*", "at": 1}], "deny": []}}},
  "core:box": {"default": [], "commands": ["open"]}
})";

ConfigInputs small_inputs(const std::string& config, std::string_view grants) {
  return ConfigInputs{
      .config = config, .manifests = kSmallManifests, .grants = grants, .icon = small_icon()};
}

constexpr std::string_view kSmallGrants =
    R"({"windows": ["main"], "local": true,
        "permissions": ["tool:default", "tool:deny-stop-all", "core:box:allow-open"]})";

TEST(ConfigSource, WritesTheValuesAsStaticData) {
  const std::string config = small_config();
  auto source = config_source(small_inputs(config, kSmallGrants));
  ASSERT_TRUE(source) << source.error();
  for (std::string_view line : {
           R"(const std::string_view version = "1.2.3";)",
           R"({"main", "index.html", "Demo \"Q\"", 800, 600, 400, 300}};)",
           R"(const std::string_view icon_table[] = {"a.png"};)",
           // Plugins by name, settings compact with sorted keys.
           "    {\"updater\", \"{\\\"endpoints\\\":[\\\"https://example.org/latest.json\\\"],"
           "\\\"pubkey\\\":\\\"",
           R"(    {"zeta", "{\"a\":[true,null],\"b\":1}"}};)",
           R"(const std::string_view package_short_name = "demo";)",
       }) {
    EXPECT_NE(source->find(line), std::string::npos) << line << "\nin\n" << *source;
  }
}

TEST(ConfigSource, ResolvesTheGrantsThroughTheManifests) {
  const std::string config = small_config();
  auto source = config_source(small_inputs(config, kSmallGrants));
  ASSERT_TRUE(source) << source.error();
  for (
      std::string_view line : {
          // Manifests by name: "core:box" sorts before "tool".
          "    {\"core:box\", manifest_0_default, manifest_0_commands, {}},\n"
          "    {\"tool\", manifest_1_default, manifest_1_commands, manifest_1_scoped}};",
          R"(const std::string_view manifest_1_scope_0_allow[] = {"{\"at\":1,\"url\":\"https://*\"}"};)",
          R"(const ScopedPermissionData manifest_1_scoped[] = {{"allow-sites", manifest_1_scope_0_allow, {}}};)",
          // "core:" is not part of a command key; keys sorted by bytes.
          "const std::string_view allowed_table[] = {\n    \"plugin:box|open\",\n"
          "    \"plugin:tool|run\"};",
          "const std::string_view denied_table[] = {\n    \"plugin:tool|stop_all\"};",
          R"(const GrantData main_grant = {true, grant_window_table};)",
          R"(const GlobalScopeData global_scope_table[] = {{"tool", manifest_1_scope_0_allow, {}}};)",
      }) {
    EXPECT_NE(source->find(line), std::string::npos) << line << "\nin\n" << *source;
  }
}

TEST(ConfigSource, WritesTheIconAsRgbaRowsFromTheTop) {
  const std::string config = small_config();
  auto source = config_source(small_inputs(config, kSmallGrants));
  ASSERT_TRUE(source) << source.error();
  EXPECT_NE(source->find("const std::uint8_t default_icon_table[] = {\n    "
                         "0xa0,0x60,0xb0,0xff,0x03,0x02,0x01,0x04,"),
            std::string::npos)
      << *source;
}

TEST(ConfigSource, RefusesGrantsThatNameNothing) {
  const std::string config = small_config();
  const struct {
    std::string_view grants;
    std::string_view message;
  } cases[] = {
      {R"({"windows": [], "local": true, "permissions": ["tool:allow-fly"]})",
       "grants: 'tool' has no permission 'allow-fly'"},
      {R"({"windows": [], "local": true, "permissions": ["nowhere:default"]})",
       "grants: unknown permission manifest 'nowhere'"},
      {R"({"windows": [], "local": "yes", "permissions": []})",
       "main_window_grants.json: local must be true or false"},
  };
  for (const auto& c : cases) {
    auto source = config_source(small_inputs(config, c.grants));
    ASSERT_FALSE(source) << c.grants;
    EXPECT_EQ(source.error(), c.message);
  }
}

// The program's version is a release version; the updater's own parser reads it.
TEST(ConfigSource, RefusesAVersionThatIsNotMajorMinorPatch) {
  for (const char* version : {"1.2", "1.2.3.4", "01.2.3", "1.2.3-rc.1", "1.2.3+build", "v1.2.3",
                              "18446744073709551616.0.0", ""}) {
    std::string config = small_config();
    config.replace(config.find("1.2.3"), 5, version);
    auto source = config_source(small_inputs(config, kSmallGrants));
    ASSERT_FALSE(source) << version;
    EXPECT_EQ(source.error(), "quillhaven.json: version must be MAJOR.MINOR.PATCH") << version;
  }
}

TEST(ConfigSource, RefusesABrokenDocumentNamingTheValue) {
  const std::string inputs = QH_CONFIG_INPUTS;
  const std::string manifests = read_file(inputs + "/shell/src/permissions/manifests.json");
  const std::string grants = read_file(inputs + "/app/src/startup/main_window_grants.json");
  const std::vector<std::uint8_t> icon = bytes_of(read_file(inputs + "/app/icons/icon.ico"));
  const struct {
    std::string_view fixture;
    std::string_view message;
  } cases[] = {
      {"http_endpoint",
       "quillhaven.json: plugins.updater: the endpoint http://tamberly.works/downloads/quillhaven/"
       "latest.json is not an https URL"},
      {"second_endpoint_http",
       "quillhaven.json: plugins.updater: the endpoint http://tamberly.works/downloads/quillhaven/"
       "latest.json is not an https URL"},
      {"short_pubkey",
       "quillhaven.json: plugins.updater: `pubkey` must be the 152-character Base64 form"},
      {"bad_version", "quillhaven.json: version must be MAJOR.MINOR.PATCH"},
      {"no_window_size", "quillhaven.json: app.windows.0.width must be a number"},
  };
  for (const auto& c : cases) {
    const std::string config =
        read_file(std::string(QH_CONFIG_FIXTURES) + "/" + std::string(c.fixture) + ".json");
    auto source = config_source(
        ConfigInputs{.config = config, .manifests = manifests, .grants = grants, .icon = icon});
    ASSERT_FALSE(source) << c.fixture;
    EXPECT_EQ(source.error(), c.message) << c.fixture;
  }
  // The shipped document itself passes.
  const std::string shipped = read_file(inputs + "/app/quillhaven.json");
  auto source = config_source(
      ConfigInputs{.config = shipped, .manifests = manifests, .grants = grants, .icon = icon});
  EXPECT_TRUE(source) << source.error();
}

TEST(ConfigSource, RefusesAnIconWithoutAUsableImage) {
  const std::string config = small_config();
  std::vector<std::uint8_t> wrong_size = small_icon();
  wrong_size[6] = 32;  // the only image is 32 pixels wide
  std::vector<std::uint8_t> wrong_depth = small_icon();
  wrong_depth[22 + 14] = 24;
  std::vector<std::uint8_t> cut = small_icon();
  cut.resize(cut.size() - 1);
  const struct {
    std::vector<std::uint8_t> icon;
    std::string_view message;
  } cases[] = {
      {wrong_size, "icon.ico has no 16 x 16 image"},
      {wrong_depth, "the 16 x 16 image of icon.ico must be a 32-bit bitmap"},
      {cut, "icon.ico is cut short"},
  };
  for (const auto& c : cases) {
    ConfigInputs inputs = small_inputs(config, kSmallGrants);
    inputs.icon = c.icon;
    auto source = config_source(inputs);
    ASSERT_FALSE(source) << c.message;
    EXPECT_EQ(source.error(), c.message);
  }
}

}  // namespace
}  // namespace qh::config
