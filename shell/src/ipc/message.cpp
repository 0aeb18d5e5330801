#include "shell/src/ipc/message.h"

#include "core/src/json/parse.h"

namespace qh::shell {

std::expected<BridgeMessage, std::string> parse_bridge_message(std::string_view text) {
  auto message = json::parse_value(text);
  if (!message || message->kind() != json::Value::Kind::Object) {
    return std::unexpected(std::string("invalid command message: not a JSON object"));
  }
  const json::Value* cmd = message->find("cmd");
  if (cmd == nullptr) return std::unexpected(std::string("invalid command message: missing `cmd`"));
  if (cmd->kind() != json::Value::Kind::String) {
    return std::unexpected(std::string("invalid command message: `cmd` is not a string"));
  }
  BridgeMessage parsed{std::string(cmd->as_string()), json::Value::object({})};
  // The payload is moved out of the message rather than copied: it may be a large item.
  if (json::Value* payload = message->find("payload")) parsed.payload = std::move(*payload);
  return parsed;
}

}  // namespace qh::shell
