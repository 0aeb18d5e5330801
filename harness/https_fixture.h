#pragma once

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "harness/child_process.h"
#include "harness/signing_fixture.h"
#include "harness/source_dir.h"

// A local HTTPS update server (update_server.mjs under Node) with a certificate from a test
// authority that the test makes itself; the updater trusts that authority through its CA file.
namespace qh::testing {

// A test authority and a certificate for 127.0.0.1 signed by it, made with the openssl tool.
struct TestAuthority {
  std::filesystem::path ca_file;
  std::filesystem::path cert_file;
  std::filesystem::path key_file;

  explicit TestAuthority(const std::filesystem::path& folder)
      : ca_file(folder / "ca.pem"),
        cert_file(folder / "server.pem"),
        key_file(folder / "server.key") {
    const std::string dir = "'" + folder.string() + "/";
    write_file(folder / "ext.cnf", "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
    run_or_throw("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout " +
                 dir + "ca.key' -out " + dir + "ca.pem' -days 2 -subj '/CN=Update Test CA'");
    run_or_throw("openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout " + dir +
                 "server.key' -out " + dir + "server.csr' -subj '/CN=127.0.0.1'");
    run_or_throw("openssl x509 -req -in " + dir + "server.csr' -CA " + dir + "ca.pem' -CAkey " +
                 dir + "ca.key' -CAcreateserial -out " + dir + "server.pem' -days 2 -extfile " +
                 dir + "ext.cnf'");
  }
};

// The server runs until the object goes; its replies are whatever `routes_file` holds when a
// request comes in.
class UpdateServer {
 public:
  UpdateServer(const TestAuthority& authority, std::filesystem::path routes_file)
      : routes_file_(std::move(routes_file)) {
    write_file(routes_file_, "{}");
    server_.emplace(ChildCommand(
        {"node", (source_dir() / "shell/tests/updater/update_server.mjs").string(),
         authority.cert_file.string(), authority.key_file.string(), routes_file_.string()}));
    // The one line it prints once it listens: {"port":N}.
    const auto& line = server_->first_line();
    const auto colon = line ? line->find(':') : std::string::npos;
    if (colon == std::string::npos) throw std::runtime_error("the update server did not start");
    port_ = std::stoi(line->substr(colon + 1));
  }
  ~UpdateServer() { server_->stop(SIGTERM, std::chrono::seconds(10)); }
  UpdateServer(const UpdateServer&) = delete;
  UpdateServer& operator=(const UpdateServer&) = delete;

  std::string url(std::string_view path) const {
    return "https://127.0.0.1:" + std::to_string(port_) + std::string(path);
  }
  void routes(std::string_view json) const { write_file(routes_file_, json); }

 private:
  std::filesystem::path routes_file_;
  std::optional<ChildProcess> server_;
  int port_ = 0;
};

}  // namespace qh::testing
