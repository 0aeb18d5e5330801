#include "harness/fake_services.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "core/src/json/parse.h"
#include "core/src/json/writer.h"

namespace qh::fakes {
namespace {

using json::Value;

constexpr int kStartTimeoutMs = 15000;
constexpr int kRequestTimeoutSeconds = 15;

std::filesystem::path fakes_folder() {
  return QH_FAKES_DIR;
}

bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Path segments from tests are plain names; anything else is percent-encoded all the same.
std::string encode_segment(std::string_view segment) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : segment) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string json_string(std::string_view s) {
  std::string out;
  json::write_string(out, s);
  return out;
}

std::string string_member(const Value& object, std::string_view key) {
  const Value* member = object.find(key);
  return member && member->kind() == Value::Kind::String ? std::string(member->as_string())
                                                         : std::string();
}

std::uint64_t uint_member(const Value& object, std::string_view key) {
  const Value* member = object.find(key);
  return member && member->kind() == Value::Kind::UInt ? member->as_uint() : 0;
}

// Reads one line from `fd` within the deadline; nullopt when none came.
std::optional<std::string> read_line(int fd, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  std::string line;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd ready{fd, POLLIN, 0};
    const int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) return std::nullopt;
    char c;
    const ssize_t got = ::read(fd, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return std::nullopt;
    if (c == '\n') return line;
    line.push_back(c);
  }
}

constexpr std::string_view kLoopbackPrefix = "http://127.0.0.1:";

std::uint16_t port_of(std::string_view url) {
  if (!url.starts_with(kLoopbackPrefix)) return 0;
  url.remove_prefix(kLoopbackPrefix.size());
  unsigned long port = 0;
  std::size_t digits = 0;
  while (digits < url.size() && digits < 5 && url[digits] >= '0' && url[digits] <= '9') {
    port = port * 10 + static_cast<unsigned long>(url[digits++] - '0');
  }
  return digits > 0 && port <= 65535 ? static_cast<std::uint16_t>(port) : 0;
}

std::optional<LoggedRequest> logged_request(const Value& entry) {
  if (entry.kind() != Value::Kind::Object) return std::nullopt;
  LoggedRequest request;
  request.service = string_member(entry, "service");
  request.endpoint = string_member(entry, "endpoint");
  request.method = string_member(entry, "method");
  request.target = string_member(entry, "target");
  request.http_version = string_member(entry, "http_version");
  request.body = string_member(entry, "body");
  request.connection = uint_member(entry, "connection");
  request.status = static_cast<int>(uint_member(entry, "status"));
  if (const Value* at = entry.find("at_ms"); at && at->kind() == Value::Kind::Float) {
    request.at_ms = at->as_float();
  } else {
    request.at_ms = static_cast<double>(uint_member(entry, "at_ms"));
  }
  const Value* fault = entry.find("fault");
  request.faulted = fault && !fault->is_null();
  const Value* headers = entry.find("headers");
  if (!headers || headers->kind() != Value::Kind::Array) return std::nullopt;
  for (const Value& pair : headers->as_array()) {
    if (pair.kind() != Value::Kind::Array || pair.as_array().size() != 2) return std::nullopt;
    request.headers.emplace_back(pair.as_array()[0].as_string(), pair.as_array()[1].as_string());
  }
  return request;
}

}  // namespace

HttpAnswer http_request(std::string_view url, std::string_view method, std::string_view body,
                        std::string_view extra_headers) {
  HttpAnswer answer;
  const std::uint16_t port = port_of(url);
  if (port == 0) return answer;
  std::string_view target = url.substr(kLoopbackPrefix.size());
  const std::size_t slash = target.find('/');
  target = slash == std::string_view::npos ? std::string_view("/") : target.substr(slash);

  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return answer;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  timeval timeout{kRequestTimeoutSeconds, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return answer;
  }
  const std::string request = std::string(method) + " " + std::string(target) +
                              " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                              "\r\nConnection: close\r\n" + std::string(extra_headers) +
                              "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
                              std::string(body);
  std::string_view rest = request;
  while (!rest.empty()) {
    const ssize_t sent = ::send(fd, rest.data(), rest.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) break;
    rest.remove_prefix(static_cast<std::size_t>(sent));
  }
  std::string raw;
  char chunk[16384];
  for (;;) {
    const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    raw.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(fd);
  const std::size_t split = raw.find("\r\n\r\n");
  if (!raw.starts_with("HTTP/1.1 ") || split == std::string::npos) return answer;
  answer.status = std::atoi(raw.c_str() + 9);
  answer.head = raw.substr(0, split);
  answer.body = raw.substr(split + 4);
  return answer;
}

std::optional<std::string> LoggedRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (ascii_iequal(key, name)) return value;
  }
  return std::nullopt;
}

std::size_t LoggedRequest::header_count(std::string_view name) const {
  std::size_t count = 0;
  for (const auto& [key, value] : headers) count += ascii_iequal(key, name) ? 1 : 0;
  return count;
}

FakeServices::FakeServices(std::string_view settings_json) {
  const std::string script = (fakes_folder() / "services.mjs").string();
  const std::string settings(settings_json);
  std::vector<const char*> argv = {"node", script.c_str(), "--exit-with-stdin"};
  if (!settings.empty()) {
    argv.push_back("--settings");
    argv.push_back(settings.c_str());
  }
  argv.push_back(nullptr);

  // Close-on-exec on our ends, so that no other child of the test holds them open: the fakes
  // end when their standard input does, even if this process dies without the destructor.
  int in[2];
  int out[2];
  if (::pipe2(in, O_CLOEXEC) != 0) {
    start_error_ = "pipe failed";
    return;
  }
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    start_error_ = "pipe failed";
    return;
  }
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(in[0], STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    ::execvp("node", const_cast<char* const*>(argv.data()));
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  stdin_fd_ = in[1];
  stdout_fd_ = out[0];
  if (pid_ < 0) {
    start_error_ = "fork failed";
    return;
  }

  const auto line = read_line(stdout_fd_, kStartTimeoutMs);
  if (!line) {
    start_error_ = "the fake services announced nothing (is node on PATH?)";
    return;
  }
  const auto announced = json::parse_value(*line);
  if (!announced || announced->kind() != Value::Kind::Object) {
    start_error_ = "unreadable announcement: " + *line;
    return;
  }
  account_ = string_member(*announced, "account");
  vault_ = string_member(*announced, "vault");
  control_ = string_member(*announced, "control");
  if (port_of(account_) == 0 || port_of(vault_) == 0 || port_of(control_) == 0) {
    start_error_ = "unexpected announcement: " + *line;
  }
}

FakeServices::~FakeServices() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  if (stdin_fd_ >= 0) ::close(stdin_fd_);
  if (stdout_fd_ >= 0) ::close(stdout_fd_);
}

HttpAnswer FakeServices::control(std::string_view method, std::string_view path,
                                 std::string_view body) {
  if (!running()) return {};
  return http_request(control_ + std::string(path), method, body,
                      "Content-Type: application/json\r\n");
}

std::string FakeServices::call(std::string_view method, std::string_view path,
                               std::string_view body, int expected_status) {
  const HttpAnswer answer = control(method, path, body);
  if (answer.status == expected_status) {
    last_control_error_.clear();
  } else if (answer.status == 0) {
    last_control_error_ = running() ? "the control port did not answer" : start_error_;
  } else {
    const auto parsed = json::parse_value(answer.body);
    const std::string reason = parsed ? string_member(*parsed, "error") : std::string();
    last_control_error_ =
        std::to_string(answer.status) + ": " + (reason.empty() ? answer.body : reason);
  }
  return last_control_error_;
}

std::string FakeServices::set_switch(std::string_view endpoint, std::string_view faults_json) {
  return call("PUT", "/switches/" + encode_segment(endpoint), faults_json, 204);
}

std::string FakeServices::clear_switches() {
  return call("DELETE", "/switches", "", 204);
}

std::string FakeServices::set_settings(std::string_view settings_json) {
  return call("PUT", "/settings", settings_json, 200);
}

std::string FakeServices::accept_token(std::string_view token, std::string_view sub,
                                       std::string_view label) {
  return call("POST", "/tokens",
              "{\"token\":" + json_string(token) + ",\"sub\":" + json_string(sub) +
                  ",\"label\":" + json_string(label) + "}",
              204);
}

std::string FakeServices::revoke_access_tokens() {
  return call("DELETE", "/tokens", "", 204);
}

std::string FakeServices::seed_vault(std::string_view sub, std::uint64_t revision,
                                     std::string_view blob) {
  return call("PUT", "/vaults/" + encode_segment(sub),
              "{\"revision\":" + std::to_string(revision) + ",\"blob\":" + json_string(blob) + "}",
              204);
}

std::string FakeServices::clear_log() {
  return call("DELETE", "/log", "", 204);
}

std::string FakeServices::release(std::string_view endpoint) {
  return call("POST", "/release/" + encode_segment(endpoint), "", 200);
}

std::string FakeServices::reset() {
  return call("POST", "/reset", "", 204);
}

std::optional<StoredVault> FakeServices::stored_vault(std::string_view sub) {
  const HttpAnswer answer = control("GET", "/vaults");
  const auto all = json::parse_value(answer.body);
  if (answer.status != 200 || !all) {
    last_control_error_ = "the stored vaults could not be read";
    return std::nullopt;
  }
  last_control_error_.clear();
  const Value* stored = all->find(sub);
  if (!stored || stored->kind() != Value::Kind::Object) return std::nullopt;
  return StoredVault{uint_member(*stored, "revision"), string_member(*stored, "blob"),
                     string_member(*stored, "device")};
}

std::vector<LoggedRequest> FakeServices::requests() {
  std::vector<LoggedRequest> out;
  const HttpAnswer answer = control("GET", "/log");
  const auto log = json::parse_value(answer.body);
  if (answer.status != 200 || !log || log->kind() != Value::Kind::Array) {
    last_control_error_ = "the request log could not be read";
    return out;
  }
  for (const Value& entry : log->as_array()) {
    auto request = logged_request(entry);
    if (!request) {
      last_control_error_ = "the request log holds an entry of another form";
      return {};
    }
    out.push_back(std::move(*request));
  }
  last_control_error_.clear();
  return out;
}

std::filesystem::path FakeServices::stand_in_browser() {
  return fakes_folder() / "browser.mjs";
}

std::string FakeServices::open_in_stand_in_browser(std::string_view url, std::string_view mode,
                                                   const std::filesystem::path& visits_log) {
  const std::string program = stand_in_browser().string();
  const std::string target(url);
  // Built before the fork: the child of a threaded process may only exec.
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view variable = *entry;
    if (!variable.starts_with("QH_BROWSER_")) environment.emplace_back(variable);
  }
  environment.push_back("QH_BROWSER_MODE=" + std::string(mode));
  if (!visits_log.empty()) environment.push_back("QH_BROWSER_LOG=" + visits_log.string());
  std::vector<char*> envp;
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);
  const char* argv[] = {program.c_str(), target.c_str(), nullptr};

  const pid_t pid = ::fork();
  if (pid < 0) return "fork failed";
  if (pid == 0) {
    ::execve(program.c_str(), const_cast<char* const*>(argv), envp.data());
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return "waitpid failed";
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
  return "the stand-in browser ended with status " +
         std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

}  // namespace qh::fakes
