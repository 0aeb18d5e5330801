#pragma once

#include <string>

#include "app/src/sync/sync_settings.h"

namespace qh::sync {

// Opens URLs by running `program` with the URL as its only argument (found on PATH, no shell
// in between) and waiting for it to end, as xdg-open does once it has handed the URL over.
// The error names the program and why it failed: it could not be started, it ended with a
// status other than 0, or it was killed by a signal.
UrlOpener program_opener(std::string program);

}  // namespace qh::sync
