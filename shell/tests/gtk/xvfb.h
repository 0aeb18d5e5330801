#pragma once

namespace qh::shell::testing {

// Makes sure DISPLAY names a running X server: when it is unset or names a local server that is
// not running, starts a private Xvfb for the rest of the test process and points DISPLAY at it.
void ensure_display();

}  // namespace qh::shell::testing
