#include "harness/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform/src/poll.h"

namespace qh::testing {
namespace {

struct Pipe {
  platform::UniqueFd read_end;
  platform::UniqueFd write_end;
};

// Close-on-exec on both ends, so that no other child of the test holds them open; the child
// moves its own ends onto its standard descriptors, which clears the flag there.
std::optional<Pipe> make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  return Pipe{platform::UniqueFd(fds[0]), platform::UniqueFd(fds[1])};
}

// Reads one line from `fd` until `deadline`; none when the deadline passes or the stream ends
// first.
std::optional<std::string> read_line(int fd, platform::Clock::time_point deadline) {
  std::string line;
  for (;;) {
    if (!platform::wait_until(fd, POLLIN, deadline)) return std::nullopt;
    char c;
    const ssize_t got = ::read(fd, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return std::nullopt;
    if (c == '\n') return line;
    line.push_back(c);
  }
}

std::vector<char*> pointers_to(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

ChildProcess::ChildProcess(ChildCommand command) {
  const auto deadline = platform::Clock::now() + command.first_line_within;
  auto line_pipe = make_pipe();
  auto input_pipe = command.keep_input ? make_pipe() : std::optional<Pipe>(Pipe{});
  auto errors_pipe =
      command.errors == ChildCommand::Errors::Kept ? make_pipe() : std::optional<Pipe>(Pipe{});
  if (!line_pipe || !input_pipe || !errors_pipe) return;

  // Everything the child uses is made before the fork: the child of a threaded process may
  // only move descriptors and execute.
  bool line_on_own_descriptor = false;
  for (std::string& word : command.argv) {
    if (const std::size_t at = word.find(kLineDescriptor); at != std::string::npos) {
      word.replace(at, kLineDescriptor.size(), std::to_string(line_pipe->write_end.get()));
      line_on_own_descriptor = true;
    }
  }
  std::vector<char*> argv = pointers_to(command.argv);
  const int line_fd = line_pipe->write_end.get();

  pid_ = ::fork();
  if (pid_ == 0) {
    if (command.keep_input) ::dup2(input_pipe->read_end.get(), STDIN_FILENO);
    if (line_on_own_descriptor) {
      if (::fcntl(line_fd, F_SETFD, 0) != 0) ::_exit(127);
    } else {
      ::dup2(line_fd, STDOUT_FILENO);
    }
    if (command.errors == ChildCommand::Errors::Kept) {
      ::dup2(errors_pipe->write_end.get(), STDERR_FILENO);
    } else if (command.errors == ChildCommand::Errors::Silenced) {
      const int null = ::open("/dev/null", O_WRONLY);
      if (null < 0 || ::dup2(null, STDERR_FILENO) < 0) ::_exit(127);
    }
    if (command.file_size_limit) {
      const rlimit limit{*command.file_size_limit, *command.file_size_limit};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
    }
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  if (pid_ < 0) return;
  input_ = std::move(input_pipe->write_end);
  errors_ = std::move(errors_pipe->read_end);
  line_pipe->write_end.reset();
  first_line_ = read_line(line_pipe->read_end.get(), deadline);
  if (!line_on_own_descriptor) output_ = std::move(line_pipe->read_end);
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !ended_) {
    ::kill(pid_, SIGKILL);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
}

std::optional<int> ChildProcess::stop(int signal, std::chrono::milliseconds patience) {
  if (pid_ <= 0 || ended_) return std::nullopt;
  ::kill(pid_, signal);
  return wait_for_exit(patience);
}

std::optional<int> ChildProcess::wait_for_exit(std::chrono::milliseconds patience) {
  if (pid_ <= 0 || ended_) return std::nullopt;
  constexpr std::chrono::milliseconds kStep{50};
  for (auto waited = std::chrono::milliseconds(0);; waited += kStep) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      ended_ = true;
      return status;
    }
    if (waited >= patience) return std::nullopt;
    std::this_thread::sleep_for(kStep);
  }
}

pid_t ChildProcess::release() {
  ended_ = true;
  return pid_;
}

std::string read_to_end(int fd) {
  std::string all;
  char chunk[4096];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return all;
    all.append(chunk, static_cast<std::size_t>(got));
  }
}

}  // namespace qh::testing
