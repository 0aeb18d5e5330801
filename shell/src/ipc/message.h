#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace qh::shell {

// One command call as the page posts it through the bridge: the JSON text
//   {"cmd": "<command name>", "payload": <any JSON value>}
// "payload" may be left out and then stands for an empty object; other members are ignored.
struct BridgeMessage {
  std::string name;
  std::string payload_json;  // the payload as compact JSON text, equal in value to the page's
};

// The message, or the rejection text for a message that is not of that form.
std::expected<BridgeMessage, std::string> parse_bridge_message(std::string_view text);

}  // namespace qh::shell
