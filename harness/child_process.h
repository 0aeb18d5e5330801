#pragma once

// A helper program that a test or benchmark starts and that says on one line when it is ready
// (a port, a display number, a bus address): started, read up to that line within one deadline,
// and ended with the object unless it is handed over.

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/src/unique_fd.h"

namespace qh::testing {

// How long a started program may take to write its first line. Generous, because a loaded
// machine starts node or Xvfb slowly; a program that never writes one still fails in time.
inline constexpr std::chrono::seconds kFirstLineDeadline{20};

// What stands in a word of `argv` for the number of the descriptor the line is written to, for
// programs that take it as an argument (Xvfb -displayfd N, dbus-daemon --print-address=N).
inline constexpr std::string_view kLineDescriptor = "{line-fd}";

struct ChildCommand {
  explicit ChildCommand(std::vector<std::string> words) : argv(std::move(words)) {}

  // argv[0] is looked up on PATH when it holds no slash.
  std::vector<std::string> argv;
  // Whether the test writes to the child's standard input; its end closing tells the child to
  // end even when the test dies without stopping it.
  bool keep_input = false;
  // Where the child's standard error goes: the test's own, nowhere, or a pipe to read.
  enum class Errors { Shared, Silenced, Kept } errors = Errors::Shared;
  // A bound on the size of the files the child writes (RLIMIT_FSIZE).
  std::optional<rlim_t> file_size_limit;
  // How long the first line may take; only the tests of this helper change it.
  std::chrono::milliseconds first_line_within = kFirstLineDeadline;
};

class ChildProcess {
 public:
  // Starts `command` and waits for its first line: on standard output, or on the descriptor
  // named by kLineDescriptor when argv holds that word.
  explicit ChildProcess(ChildCommand command);
  ~ChildProcess();  // kills (SIGKILL) and reaps the child unless it ended or was handed over
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // The first line without its line break; none when the child ended or the deadline passed
  // before it wrote a whole one.
  const std::optional<std::string>& first_line() const { return first_line_; }

  int input() const { return input_.get(); }
  // Closes the child's standard input, for a child that ends on its end.
  void close_input() { input_.reset(); }
  int output() const { return output_.get(); }
  int errors() const { return errors_.get(); }

  // Sends `signal` and waits up to `patience` for the end; the wait status, or none.
  std::optional<int> stop(int signal, std::chrono::milliseconds patience);
  // Waits up to `patience` for the child to end by itself; the wait status, or none.
  std::optional<int> wait_for_exit(std::chrono::milliseconds patience);
  // Hands the running child to the caller, who stops and reaps it from now on.
  pid_t release();

 private:
  pid_t pid_ = -1;
  bool ended_ = false;
  platform::UniqueFd input_;
  platform::UniqueFd output_;
  platform::UniqueFd errors_;
  std::optional<std::string> first_line_;
};

// What `fd` holds up to its end.
std::string read_to_end(int fd);

}  // namespace qh::testing
