#include "shell/src/ipc/call.h"

#include "core/src/json/parse.h"
#include "core/src/json/writer.h"

namespace qh::shell {

void Resolver::reject_text(std::string_view message) const {
  std::string value;
  json::write_string(value, message);
  reject(std::move(value));
}

Payload payload_from_text(std::string_view text) {
  if (text.empty()) return JsonPayload{json::Value::object({})};
  if (auto value = json::parse_value(text)) return JsonPayload{std::move(*value)};
  return RawPayload{std::vector<std::uint8_t>(text.begin(), text.end())};
}

std::string command_not_found_text(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}

}  // namespace qh::shell
