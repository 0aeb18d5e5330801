#include "shell/src/ipc/plugin_args.h"

#include <charconv>
#include <limits>

#include "core/src/json/parse.h"

namespace qh::shell {
namespace {

std::string invalid(std::string_view command, std::string_view key, std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + std::string(reason);
}

// The member's value, or the rejection for a bytes payload or a missing member.
std::expected<json::Value, std::string> member(const Call& call, std::string_view command,
                                               std::string_view key) {
  const auto* payload = std::get_if<JsonPayload>(&call.payload);
  if (payload == nullptr) {
    return std::unexpected(invalid(command, key,
                                   "command " + std::string(command) +
                                       " expected a value for key " + std::string(key) +
                                       " but the IPC call used a bytes payload"));
  }
  const auto arguments = json::parse_value(payload->text);
  if (arguments) {
    if (const json::Value* found = arguments->find(key)) return *found;
  }
  return std::unexpected(
      invalid(command, key,
              "command " + std::string(command) + " missing required key " + std::string(key)));
}

}  // namespace

std::expected<std::string, std::string> string_arg(const Call& call, std::string_view command,
                                                   std::string_view key) {
  auto value = member(call, command, key);
  if (!value) return std::unexpected(value.error());
  if (value->kind() != json::Value::Kind::String) {
    return std::unexpected(invalid(command, key, "invalid type: expected a string"));
  }
  return std::string(value->as_string());
}

std::expected<std::int32_t, std::string> int32_arg(const Call& call, std::string_view command,
                                                   std::string_view key) {
  auto value = member(call, command, key);
  if (!value) return std::unexpected(value.error());
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  if (value->kind() == json::Value::Kind::UInt && value->as_uint() <= std::uint64_t{kMax}) {
    return static_cast<std::int32_t>(value->as_uint());
  }
  if (value->kind() == json::Value::Kind::NegInt && value->as_neg_int() >= kMin) {
    return static_cast<std::int32_t>(value->as_neg_int());
  }
  return std::unexpected(invalid(command, key, "invalid type: expected a 32-bit integer"));
}

std::expected<std::uint64_t, std::string> channel_arg(const Call& call, std::string_view command,
                                                      std::string_view key) {
  constexpr std::string_view kPrefix = "__CHANNEL__:";
  auto text = string_arg(call, command, key);
  if (!text) return std::unexpected(text.error());
  const std::string_view digits =
      std::string_view(*text).substr(text->starts_with(kPrefix) ? kPrefix.size() : text->size());
  std::uint64_t id = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
    return std::unexpected(invalid(command, key, "invalid value: expected a message channel"));
  }
  return id;
}

}  // namespace qh::shell
