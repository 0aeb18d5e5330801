#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qh::testing {

// A server started in the background that writes one line to a pipe once it accepts clients
// (dbus-daemon its address). The caller stops and reaps it.
struct ReportingDaemon {
  pid_t pid;
  std::string line;
};

// Starts the command that `command` gives for the pipe's descriptor, with its standard error
// silenced, and waits for its line (within the deadline of every started helper). None when
// none came; it is then stopped.
std::optional<ReportingDaemon> start_reporting_daemon(
    const std::function<std::vector<std::string>(const std::string& fd)>& command);

}  // namespace qh::testing
