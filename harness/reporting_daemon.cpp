#include "harness/reporting_daemon.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace qh::shell::testing {

std::optional<ReportingDaemon> start_reporting_daemon(
    const std::function<std::vector<std::string>(const std::string& fd)>& command) {
  int fds[2];
  if (pipe(fds) != 0) return std::nullopt;
  // Built before the fork: the child only closes, reopens and executes.
  const std::vector<std::string> words = command(std::to_string(fds[1]));
  std::vector<char*> argv;
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    if (std::freopen("/dev/null", "w", stderr) == nullptr) _exit(127);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(fds[1]);
  std::string line;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') line.push_back(c);
  close(fds[0]);
  if (line.empty()) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return std::nullopt;
  }
  return ReportingDaemon{pid, std::move(line)};
}

}  // namespace qh::shell::testing
