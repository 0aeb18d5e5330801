#include "harness/reporting_daemon.h"

#include "harness/child_process.h"

namespace qh::testing {

std::optional<ReportingDaemon> start_reporting_daemon(
    const std::function<std::vector<std::string>(const std::string& fd)>& command) {
  ChildCommand daemon_command(command(std::string(kLineDescriptor)));
  daemon_command.errors = ChildCommand::Errors::Silenced;
  ChildProcess daemon(std::move(daemon_command));
  const auto& line = daemon.first_line();
  if (!line || line->empty()) return std::nullopt;
  return ReportingDaemon{daemon.release(), *line};
}

}  // namespace qh::testing
