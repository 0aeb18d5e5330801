#include "harness/run_in_child.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "harness/child_process.h"

namespace qh::testing {

bool ChildOutcome::ended_normally() const {
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

ChildOutcome run_in_child(const std::function<std::string()>& body) {
  ChildOutcome outcome;
  int fds[2];
  if (::pipe(fds) != 0) return outcome;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    try {
      const std::string answer = body();
      if (::write(fds[1], answer.data(), answer.size()) < 0) ::_exit(1);
    } catch (...) {
      // Out of memory, or an assertion's exception: the child must not go on to run the rest of
      // the tests.
      ::_exit(1);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  if (child < 0) {
    ::close(fds[0]);
    return outcome;
  }
  outcome.answer = read_to_end(fds[0]);
  ::close(fds[0]);
  while (::waitpid(child, &outcome.status, 0) < 0 && errno == EINTR) {
  }
  return outcome;
}

}  // namespace qh::testing
