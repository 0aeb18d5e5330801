#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "core/src/json/value.h"

namespace qh::shell {

// One command call as the page posts it through the bridge: the JSON text
//   {"cmd": "<command name>", "payload": <any JSON value>}
// "payload" may be left out and then stands for an empty object; other members are ignored.
struct BridgeMessage {
  std::string name;
  json::Value payload;
};

// The message, or the rejection text for a message that is not of that form.
std::expected<BridgeMessage, std::string> parse_bridge_message(std::string_view text);

}  // namespace qh::shell
