#include "shell/src/gtk/updater.h"

#include <glib.h>

#include <array>

#include "core/src/json/parse.h"

namespace qh::shell {
namespace {

// Strict standard Base64 (padding required); GLib's decoder skips what it does not know.
std::optional<std::string> decode_base64(std::string_view text) {
  if (text.empty() || text.size() % 4 != 0) return std::nullopt;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool alpha = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '+' || c == '/';
    const bool pad =
        c == '=' && i >= text.size() - 2 && (i == text.size() - 1 || text[text.size() - 1] == '=');
    if (!alpha && !pad) return std::nullopt;
  }
  const std::string copy(text);
  gsize length = 0;
  guchar* bytes = g_base64_decode(copy.c_str(), &length);
  std::string out(reinterpret_cast<const char*>(bytes), length);
  g_free(bytes);
  return out;
}

// A minisign public-key file: "untrusted comment: ..." then the Base64 of "Ed", an 8-byte key
// id and the 32-byte Ed25519 key.
bool is_minisign_public_key_file(std::string_view file) {
  constexpr std::string_view comment = "untrusted comment: ";
  if (!file.starts_with(comment)) return false;
  const auto newline = file.find('\n');
  if (newline == std::string_view::npos) return false;
  std::string_view key_line = file.substr(newline + 1);
  if (key_line.ends_with('\n')) key_line.remove_suffix(1);
  if (key_line.find('\n') != std::string_view::npos) return false;
  const auto key = decode_base64(key_line);
  return key && key->size() == 42 && key->starts_with("Ed");
}

std::string updater_unavailable_text(std::string_view command) {
  return "The updater cannot " + std::string(command) +
         " in this version of the program; updates come with a later version";
}

class UpdaterPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "updater"; }

  std::expected<void, std::string> initialize(PluginHost&, std::string_view settings) override {
    auto parsed = parse_updater_settings(settings);
    if (!parsed) return std::unexpected("updater settings: " + parsed.error());
    settings_ = std::move(*parsed);
    return {};
  }

  bool handle(std::string_view command, Call& call) override {
    static constexpr std::array<std::string_view, 4> commands = {"check", "download", "install",
                                                                 "download_and_install"};
    for (const std::string_view known : commands) {
      if (command == known) {
        call.resolver.reject_text(updater_unavailable_text(command));
        return true;
      }
    }
    return false;
  }

 private:
  UpdaterSettings settings_;
};

}  // namespace

std::expected<UpdaterSettings, std::string> parse_updater_settings(std::string_view text) {
  const auto parsed = json::parse_value(text);
  if (!parsed || parsed->kind() != json::Value::Kind::Object) {
    return std::unexpected(std::string("expected a JSON object"));
  }
  UpdaterSettings settings;

  const json::Value* endpoints = parsed->find("endpoints");
  if (endpoints == nullptr) return std::unexpected(std::string("`endpoints` is missing"));
  if (endpoints->kind() != json::Value::Kind::Array) {
    return std::unexpected(std::string("`endpoints` must be a list of URLs"));
  }
  for (const json::Value& element : endpoints->as_array()) {
    if (element.kind() != json::Value::Kind::String) {
      return std::unexpected(std::string("`endpoints` must be a list of URLs"));
    }
    const std::string& url = element.as_string();
    if (!url.starts_with("https://")) {
      return std::unexpected("the endpoint " + url + " is not an https URL");
    }
    settings.endpoints.push_back(url);
  }
  if (settings.endpoints.empty()) return std::unexpected(std::string("`endpoints` is empty"));

  const json::Value* pubkey = parsed->find("pubkey");
  if (pubkey == nullptr || pubkey->kind() != json::Value::Kind::String) {
    return std::unexpected(std::string("`pubkey` must be a string"));
  }
  const std::string& key = pubkey->as_string();
  const auto file = decode_base64(key);
  if (!file || !is_minisign_public_key_file(*file)) {
    return std::unexpected(std::string("`pubkey` is not a Base64 minisign public key"));
  }
  settings.pubkey = key;
  return settings;
}

std::unique_ptr<Plugin> make_updater_plugin() {
  return std::make_unique<UpdaterPlugin>();
}

}  // namespace qh::shell
