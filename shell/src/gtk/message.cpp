#include "shell/src/gtk/message.h"

#include "shell/src/gtk/json_text.h"

namespace qh::shell {

std::expected<BridgeMessage, std::string> parse_bridge_message(std::string_view text) {
  const auto members = json_text::object_members(text);
  if (!members) return std::unexpected(std::string("invalid command message: not a JSON object"));
  const auto cmd = members->find("cmd");
  if (cmd == members->end()) {
    return std::unexpected(std::string("invalid command message: missing `cmd`"));
  }
  auto name = json_text::string_value(cmd->second);
  if (!name) return std::unexpected(std::string("invalid command message: `cmd` is not a string"));
  const auto payload = members->find("payload");
  return BridgeMessage{std::move(*name), payload == members->end() ? std::string("{}")
                                                                   : std::string(payload->second)};
}

}  // namespace qh::shell
