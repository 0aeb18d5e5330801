#pragma once

#include <string>

namespace qh::shell {

// Where the running executable lies, read once at start-up: after an update has replaced that
// file, /proc/self/exe would still name the old one.
std::string executable_path();

// Replaces the process with a fresh start of `executable`, with the arguments this process was
// started with. Returns only when that fails, with the reason.
std::string restart_process(const std::string& executable);

}  // namespace qh::shell
