#include "devhost/tests/devhost_process.h"

#include <sys/wait.h>

#include <chrono>

#include "core/src/json/parse.h"

namespace qh::testing {
namespace {

ChildCommand devhost_command(const std::filesystem::path& data_dir,
                             std::optional<rlim_t> file_size_limit) {
  ChildCommand command({devhost_binary().string(), "--data-dir", data_dir.string(), "--port", "0"});
  command.errors = ChildCommand::Errors::Kept;
  command.file_size_limit = file_size_limit;
  return command;
}

int exit_code(std::optional<int> status) {
  return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

}  // namespace

std::filesystem::path devhost_binary() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "devhost";
}

Devhost::Devhost(const std::filesystem::path& data_dir, std::optional<rlim_t> file_size_limit)
    : process_(devhost_command(data_dir, file_size_limit)),
      line_(process_.first_line().value_or("")) {}

std::uint16_t Devhost::port() const {
  auto line = json::parse_value(line_);
  if (!line || line->kind() != json::Value::Kind::Object) return 0;
  const json::Value* url = line->find("url", json::Value::Kind::String);
  return url ? loopback_port(url->as_string()) : 0;
}

std::string Devhost::token() const {
  auto line = json::parse_value(line_);
  if (!line || line->kind() != json::Value::Kind::Object) return {};
  const json::Value* token = line->find("token", json::Value::Kind::String);
  return token ? std::string(token->as_string()) : "";
}

int Devhost::stop() {
  return exit_code(process_.stop(SIGTERM, std::chrono::seconds(5)));
}

int Devhost::wait_for_exit() {
  return exit_code(process_.wait_for_exit(std::chrono::seconds(10)));
}

std::string Devhost::rest_of_stdout() {
  return read_to_end(process_.output());
}

std::string Devhost::all_of_stderr() {
  return read_to_end(process_.errors());
}

HttpAnswer invoke(const Devhost& host, const std::string& name, const std::string& body,
                  const std::string& extra_headers) {
  return send_raw_request(
      host.port(), "POST /invoke/" + name +
                       " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + host.token() +
                       "\r\n" + extra_headers + "Content-Length: " + std::to_string(body.size()) +
                       "\r\n\r\n" + body);
}

}  // namespace qh::testing
