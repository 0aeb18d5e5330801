#pragma once

// Running a step of a test in a forked child of the test process, for what the test process
// itself must not do or suffer (drop to another user, take a mount of its own, hit a resource
// limit or a signal): the child's answer comes back through a pipe.

#include <functional>
#include <string>

namespace qh::testing {

struct ChildOutcome {
  int status = -1;     // the child's wait status
  std::string answer;  // what `body` returned, empty when the child ended before answering

  // Whether the child returned from `body` (or called _exit(0) itself).
  bool ended_normally() const;
};

// Runs `body` in a child and waits for it. The child leaves with _exit: with status 0 after
// `body` returned, with 1 when it threw. `body` may end the child itself with _exit(code).
ChildOutcome run_in_child(const std::function<std::string()>& body);

}  // namespace qh::testing
