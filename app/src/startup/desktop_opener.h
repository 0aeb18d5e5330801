#pragma once

#include "app/src/sync/sync_settings.h"

namespace qh::app {

// Opens URLs with the desktop's default handler for their scheme (the shell's opener, GIO),
// from any thread: the launch runs on the main loop, and the caller waits for its outcome.
sync::UrlOpener desktop_opener();

}  // namespace qh::app
