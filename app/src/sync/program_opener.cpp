#include "app/src/sync/program_opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace qh::sync {

namespace {

std::expected<void, std::string> run_opener(const std::string& program, const std::string& url) {
  std::string program_arg = program;
  std::string url_arg = url;
  char* const argv[] = {program_arg.data(), url_arg.data(), nullptr};
  pid_t child = -1;
  const int spawned = ::posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv, environ);
  if (spawned != 0) return std::unexpected(program + ": " + std::strerror(spawned));
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return std::unexpected(program + ": " + std::strerror(errno));
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
  if (WIFEXITED(status)) {
    return std::unexpected(program + " exited with status " + std::to_string(WEXITSTATUS(status)));
  }
  return std::unexpected(program + " was killed by signal " + std::to_string(WTERMSIG(status)));
}

}  // namespace

UrlOpener program_opener(std::string program) {
  return
      [program = std::move(program)](const std::string& url) { return run_opener(program, url); };
}

}  // namespace qh::sync
