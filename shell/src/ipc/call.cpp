#include "shell/src/ipc/call.h"

#include "core/src/json/writer.h"

namespace qh::shell {

void Resolver::reject_text(std::string_view message) const {
  std::string value;
  json::write_string(value, message);
  reject(std::move(value));
}

std::string command_not_found_text(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}

}  // namespace qh::shell
