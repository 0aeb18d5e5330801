#include "shell/src/updater/manifest.h"

#include "core/src/json/parse.h"

namespace qh::shell {
namespace {

std::string invalid(std::string_view why) {
  return "the update manifest is not valid: " + std::string(why);
}

// A string member, or nothing when it is absent; another kind is an error.
std::expected<std::string, std::string> optional_string(const json::Value& object,
                                                        std::string_view key) {
  const json::Value* value = object.find(key);
  if (value == nullptr || value->is_null()) return std::string();
  if (value->kind() != json::Value::Kind::String) {
    return std::unexpected(invalid("`" + std::string(key) + "` is not a string"));
  }
  return std::string(value->as_string());
}

std::expected<std::string, std::string> required_string(const json::Value& object,
                                                        std::string_view key,
                                                        std::string_view where) {
  const json::Value* value = object.find(key, json::Value::Kind::String);
  if (value == nullptr || value->as_string().empty()) {
    return std::unexpected(invalid(std::string(where) + " has no `" + std::string(key) + "`"));
  }
  return std::string(value->as_string());
}

}  // namespace

std::expected<Release, std::string> parse_manifest(std::string_view text,
                                                   std::string_view platform) {
  const auto parsed = json::parse_value(text);
  if (!parsed) return std::unexpected(invalid("it is not JSON"));
  if (parsed->kind() != json::Value::Kind::Object) {
    return std::unexpected(invalid("it is not a JSON object"));
  }
  Release release;
  auto version = required_string(*parsed, "version", "it");
  if (!version) return std::unexpected(version.error());
  release.version = std::move(*version);
  auto semver = parse_semver(release.version);
  if (!semver) {
    return std::unexpected(
        invalid("the version " + release.version + " is not a semantic version"));
  }
  release.semver = std::move(*semver);

  auto notes = optional_string(*parsed, "notes");
  if (!notes) return std::unexpected(notes.error());
  release.notes = std::move(*notes);
  auto pub_date = optional_string(*parsed, "pub_date");
  if (!pub_date) return std::unexpected(pub_date.error());
  release.pub_date = std::move(*pub_date);

  const json::Value* source = parsed.operator->();
  std::string where = "it";
  if (const json::Value* platforms = parsed->find("platforms"); platforms != nullptr) {
    if (platforms->kind() != json::Value::Kind::Object) {
      return std::unexpected(invalid("`platforms` is not an object"));
    }
    if (const json::Value* entry = platforms->find(platform); entry != nullptr) {
      if (entry->kind() != json::Value::Kind::Object) {
        return std::unexpected(
            invalid("the entry for " + std::string(platform) + " is not an object"));
      }
      source = entry;
      where = "the entry for " + std::string(platform);
    }
  }
  if (source == parsed.operator->() && parsed->find("url") == nullptr &&
      parsed->find("platforms") != nullptr) {
    return std::unexpected("the update " + release.version + " has no package for " +
                           std::string(platform));
  }
  auto url = required_string(*source, "url", where);
  if (!url) return std::unexpected(url.error());
  release.url = std::move(*url);
  auto signature = required_string(*source, "signature", where);
  if (!signature) return std::unexpected(signature.error());
  release.signature = std::move(*signature);
  return release;
}

}  // namespace qh::shell
