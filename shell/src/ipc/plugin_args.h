#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "shell/src/ipc/call.h"

namespace qh::shell {

// The arguments of the shell's own plugin commands, taken from the call's payload object by key,
// with the same rejection texts as the application's commands.
std::expected<std::string, std::string> string_arg(const Call& call, std::string_view command,
                                                   std::string_view key);
std::expected<std::int32_t, std::string> int32_arg(const Call& call, std::string_view command,
                                                   std::string_view key);
// A message channel of the page, passed as the string "__CHANNEL__:<id>".
std::expected<std::uint64_t, std::string> channel_arg(const Call& call, std::string_view command,
                                                      std::string_view key);

}  // namespace qh::shell
