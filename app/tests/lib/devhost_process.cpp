#include "app/tests/lib/devhost_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "core/src/json/parse.h"

namespace qh::app::testing_support {

std::filesystem::path devhost_binary() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "devhost";
}

Devhost::Devhost(const std::filesystem::path& data_dir, std::optional<rlim_t> file_size_limit) {
  int out[2];
  int err[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return;
  if (::pipe2(err, O_CLOEXEC) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    return;
  }
  const std::string binary = devhost_binary().string();
  const std::string dir = data_dir.string();
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    if (file_size_limit) {
      const rlimit limit{*file_size_limit, *file_size_limit};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
    }
    ::execl(binary.c_str(), binary.c_str(), "--data-dir", dir.c_str(), "--port", "0", nullptr);
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  stdout_fd_ = out[0];
  stderr_fd_ = err[0];
  line_ = read_line();
}

Devhost::~Devhost() {
  if (pid_ > 0 && !exited_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (stdout_fd_ >= 0) ::close(stdout_fd_);
  if (stderr_fd_ >= 0) ::close(stderr_fd_);
}

std::uint16_t Devhost::port() const {
  auto line = json::parse_value(line_);
  if (!line || line->kind() != json::Value::Kind::Object) return 0;
  const json::Value* url = line->find("url");
  if (url == nullptr || url->kind() != json::Value::Kind::String) return 0;
  const std::string prefix = "http://127.0.0.1:";
  if (url->as_string().rfind(prefix, 0) != 0) return 0;
  return static_cast<std::uint16_t>(std::stoi(std::string(url->as_string().substr(prefix.size()))));
}

std::string Devhost::token() const {
  auto line = json::parse_value(line_);
  if (!line || line->kind() != json::Value::Kind::Object) return {};
  const json::Value* token = line->find("token");
  return token != nullptr && token->kind() == json::Value::Kind::String
             ? std::string(token->as_string())
             : "";
}

int Devhost::reap(int attempts) {
  int status = 0;
  for (int i = 0; i < attempts; ++i) {
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      exited_ = true;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return -1;
}

int Devhost::stop() {
  ::kill(pid_, SIGTERM);
  return reap(100);
}

int Devhost::wait_for_exit() {
  return reap(200);
}

namespace {

std::string read_to_end(int fd) {
  std::string rest;
  char chunk[256];
  ssize_t got;
  while ((got = ::read(fd, chunk, sizeof chunk)) > 0) rest.append(chunk, got);
  return rest;
}

}  // namespace

std::string Devhost::rest_of_stdout() {
  return read_to_end(stdout_fd_);
}

std::string Devhost::all_of_stderr() {
  return read_to_end(stderr_fd_);
}

std::string Devhost::read_line() {
  std::string line;
  char c;
  pollfd fd{stdout_fd_, POLLIN, 0};
  while (::poll(&fd, 1, 10000) > 0 && ::read(stdout_fd_, &c, 1) == 1) {
    if (c == '\n') return line;
    line.push_back(c);
  }
  return line;
}

HttpAnswer http_exchange(std::uint16_t port, const std::string& request) {
  HttpAnswer answer;
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return answer;
  }
  timeval timeout{15, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  std::string_view rest = request;
  while (!rest.empty()) {
    const ssize_t sent = ::send(fd, rest.data(), rest.size(), MSG_NOSIGNAL);
    if (sent <= 0) break;
    rest.remove_prefix(static_cast<std::size_t>(sent));
  }
  ::shutdown(fd, SHUT_WR);
  std::string raw;
  char chunk[8192];
  ssize_t got;
  while ((got = ::recv(fd, chunk, sizeof chunk, 0)) > 0) raw.append(chunk, got);
  ::close(fd);
  const std::size_t split = raw.find("\r\n\r\n");
  if (raw.rfind("HTTP/1.1 ", 0) != 0 || split == std::string::npos) return answer;
  answer.status = std::stoi(raw.substr(9, 3));
  answer.head = raw.substr(0, split);
  answer.body = raw.substr(split + 4);
  return answer;
}

HttpAnswer invoke(const Devhost& host, const std::string& name, const std::string& body,
                  const std::string& extra_headers) {
  return http_exchange(host.port(), "POST /invoke/" + name +
                                        " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " +
                                        host.token() + "\r\n" + extra_headers + "Content-Length: " +
                                        std::to_string(body.size()) + "\r\n\r\n" + body);
}

}  // namespace qh::app::testing_support
