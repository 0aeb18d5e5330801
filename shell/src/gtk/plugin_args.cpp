#include "shell/src/gtk/plugin_args.h"

#include <limits>
#include <optional>

#include "shell/src/gtk/json_text.h"

namespace qh::shell {
namespace {

std::string invalid(std::string_view command, std::string_view key, std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + std::string(reason);
}

// The member's raw text, or the rejection for a bytes payload or a missing member.
std::expected<std::string_view, std::string> member(const Call& call, std::string_view command,
                                                    std::string_view key,
                                                    std::optional<json_text::Members>& members) {
  const auto* json = std::get_if<JsonPayload>(&call.payload);
  if (json == nullptr) {
    return std::unexpected(invalid(command, key,
                                   "command " + std::string(command) +
                                       " expected a value for key " + std::string(key) +
                                       " but the IPC call used a bytes payload"));
  }
  members = json_text::object_members(json->text);
  if (members) {
    if (const auto it = members->find(key); it != members->end()) {
      return it->second;
    }
  }
  return std::unexpected(
      invalid(command, key,
              "command " + std::string(command) + " missing required key " + std::string(key)));
}

}  // namespace

std::expected<std::string, std::string> string_arg(const Call& call, std::string_view command,
                                                   std::string_view key) {
  std::optional<json_text::Members> members;
  auto raw = member(call, command, key, members);
  if (!raw) return std::unexpected(raw.error());
  auto value = json_text::string_value(*raw);
  if (!value) return std::unexpected(invalid(command, key, "invalid type: expected a string"));
  return *value;
}

std::expected<std::int32_t, std::string> int32_arg(const Call& call, std::string_view command,
                                                   std::string_view key) {
  std::optional<json_text::Members> members;
  auto raw = member(call, command, key, members);
  if (!raw) return std::unexpected(raw.error());
  const auto value = json_text::integer_value(*raw);
  if (!value || *value < std::numeric_limits<std::int32_t>::min() ||
      *value > std::numeric_limits<std::int32_t>::max()) {
    return std::unexpected(invalid(command, key, "invalid type: expected a 32-bit integer"));
  }
  return static_cast<std::int32_t>(*value);
}

}  // namespace qh::shell
