#include "shell/src/updater/settings.h"

#include "core/src/json/parse.h"
#include "shell/src/updater/minisign.h"

namespace qh::shell {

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
    const std::string url(element.as_string());
    if (!url.starts_with("https://")) {
      return std::unexpected("the endpoint " + url + " is not an https URL");
    }
    settings.endpoints.push_back(url);
  }
  if (settings.endpoints.empty()) return std::unexpected(std::string("`endpoints` is empty"));

  const json::Value* pubkey = parsed->find("pubkey", json::Value::Kind::String);
  if (pubkey == nullptr) {
    return std::unexpected(std::string("`pubkey` must be a string"));
  }
  // The Base64 of minisign's two-line file: its comment names the key id, so the length is fixed.
  if (pubkey->as_string().size() != kMinisignPublicKeyBase64Length) {
    return std::unexpected(std::string("`pubkey` must be the 152-character Base64 form"));
  }
  if (!parse_minisign_public_key(pubkey->as_string())) {
    return std::unexpected(std::string("`pubkey` is not a Base64 minisign public key"));
  }
  settings.pubkey = std::string(pubkey->as_string());
  return settings;
}

}  // namespace qh::shell
