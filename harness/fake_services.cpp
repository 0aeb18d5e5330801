#include "harness/fake_services.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "core/src/json/parse.h"
#include "core/src/json/writer.h"
#include "core/src/text/ascii_case.h"
#include "core/src/text/percent_encode.h"

namespace qh::testing {
namespace {

using json::Value;

std::filesystem::path fakes_folder() {
  return QH_FAKES_DIR;
}

bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (text::ascii_lower(a[i]) != text::ascii_lower(b[i])) return false;
  }
  return true;
}

// Path segments from tests are plain names; anything else is percent-encoded all the same.
std::string encode_segment(std::string_view segment) {
  return text::percent_encode(segment, text::Kept::Unreserved);
}

std::string json_string(std::string_view s) {
  std::string out;
  json::write_string(out, s);
  return out;
}

std::string string_member(const Value& object, std::string_view key) {
  const Value* member = object.find(key, Value::Kind::String);
  return member ? std::string(member->as_string()) : std::string();
}

std::uint64_t uint_member(const Value& object, std::string_view key) {
  const Value* member = object.find(key, Value::Kind::UInt);
  return member ? member->as_uint() : 0;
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
  if (const Value* at = entry.find("at_ms", Value::Kind::Float)) {
    request.at_ms = at->as_float();
  } else {
    request.at_ms = static_cast<double>(uint_member(entry, "at_ms"));
  }
  const Value* fault = entry.find("fault");
  request.faulted = fault && !fault->is_null();
  const Value* headers = entry.find("headers", Value::Kind::Array);
  if (!headers) return std::nullopt;
  for (const Value& pair : headers->as_array()) {
    if (pair.kind() != Value::Kind::Array || pair.as_array().size() != 2) return std::nullopt;
    request.headers.emplace_back(pair.as_array()[0].as_string(), pair.as_array()[1].as_string());
  }
  return request;
}

}  // namespace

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
  ChildCommand command({"node", (fakes_folder() / "services.mjs").string(), "--exit-with-stdin"});
  command.keep_input = true;
  if (!settings_json.empty()) {
    command.argv.push_back("--settings");
    command.argv.emplace_back(settings_json);
  }
  // The fakes end when their standard input does, even if this process dies without the
  // destructor.
  process_.emplace(std::move(command));
  if (!process_->started()) {
    start_error_ = "the fake services could not be started";
    return;
  }
  const auto& line = process_->first_line();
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
  if (loopback_port(account_) == 0 || loopback_port(vault_) == 0 || loopback_port(control_) == 0) {
    start_error_ = "unexpected announcement: " + *line;
  }
}

FakeServices::~FakeServices() = default;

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
  const Value* stored = all->find(sub, Value::Kind::Object);
  if (!stored) return std::nullopt;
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

}  // namespace qh::testing
