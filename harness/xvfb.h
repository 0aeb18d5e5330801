#pragma once

namespace qh::testing {

// Makes sure DISPLAY names a running X server: when it is unset or names a local server that is
// not running, starts a private display (tests/private_display.sh, the one starter of the shell
// tests and these) for the rest of the test process and points DISPLAY at it.
void ensure_display();

// Stops the display that ensure_display started, if any; for programs that leave through
// _Exit, which skips the exit handler that would otherwise stop it.
void stop_display();

}  // namespace qh::testing
