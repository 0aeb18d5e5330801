#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "harness/signing_fixture.h"
#include "harness/source_dir.h"

// A local HTTPS update server (update_server.mjs under Node) with a certificate from a test
// authority that the test makes itself; the updater trusts that authority through its CA file.
namespace qh::shell::testing {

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
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
    const std::string script =
        (tests::source_dir() / "shell/tests/updater/update_server.mjs").string();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::close(out[0]);
      ::close(out[1]);
      ::execlp("node", "node", script.c_str(), authority.cert_file.c_str(),
               authority.key_file.c_str(), routes_file_.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    // The one line it prints once it listens: {"port":N}.
    std::string line;
    char c = 0;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    const auto colon = line.find(':');
    if (colon == std::string::npos) throw std::runtime_error("the update server did not start");
    port_ = std::stoi(line.substr(colon + 1));
  }
  ~UpdateServer() {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  UpdateServer(const UpdateServer&) = delete;
  UpdateServer& operator=(const UpdateServer&) = delete;

  std::string url(std::string_view path) const {
    return "https://127.0.0.1:" + std::to_string(port_) + std::string(path);
  }
  void routes(std::string_view json) const { write_file(routes_file_, json); }

 private:
  std::filesystem::path routes_file_;
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace qh::shell::testing
