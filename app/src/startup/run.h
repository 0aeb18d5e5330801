#pragma once

#include "app/src/startup/command_line.h"

namespace qh::app {

// Assembles the application on the desktop shell and hands the main thread to its event loop
// for the rest of the program's life. Every failure on the way ends the program.
[[noreturn]] void run(const StartOptions& options = {});

}  // namespace qh::app
