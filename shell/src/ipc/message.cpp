#include "shell/src/ipc/message.h"

#include "core/src/json/parse.h"
#include "core/src/json/value_writer.h"

namespace qh::shell {

std::expected<BridgeMessage, std::string> parse_bridge_message(std::string_view text) {
  const auto message = json::parse_value(text);
  if (!message || message->kind() != json::Value::Kind::Object) {
    return std::unexpected(std::string("invalid command message: not a JSON object"));
  }
  const json::Value* cmd = message->find("cmd");
  if (cmd == nullptr) return std::unexpected(std::string("invalid command message: missing `cmd`"));
  if (cmd->kind() != json::Value::Kind::String) {
    return std::unexpected(std::string("invalid command message: `cmd` is not a string"));
  }
  BridgeMessage parsed{std::string(cmd->as_string()), {}};
  if (const json::Value* payload = message->find("payload")) {
    json::write_value(parsed.payload_json, *payload);
  } else {
    parsed.payload_json = "{}";
  }
  return parsed;
}

}  // namespace qh::shell
