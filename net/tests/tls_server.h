#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "harness/temp_folder.h"
#include "net/tests/loopback_acceptor.h"
#include "net/tests/test_server.h"

namespace qh::testing {

// An HTTPS server on 127.0.0.1 with a self-signed certificate for that address, made when the
// server starts. It answers each request with what the handler gives for its target, then
// closes the connection.
class TlsServer {
 public:
  using Handler = std::function<std::string(std::string_view target)>;

  explicit TlsServer(Handler handler);
  ~TlsServer();
  TlsServer(const TlsServer&) = delete;
  TlsServer& operator=(const TlsServer&) = delete;

  std::string url(std::string_view target) const;
  // A PEM file holding the server's certificate, to trust it in place of the system store.
  const std::string& certificate_file() const { return certificate_file_; }
  // Every request it read (its method, target and head), in order.
  std::vector<Received> received() const;

 private:
  void answer(int fd);

  Handler handler_;
  void* context_ = nullptr;  // SSL_CTX
  TempFolder folder_;
  std::string certificate_file_;
  mutable std::mutex mutex_;
  std::vector<Received> received_;
  LoopbackAcceptor acceptor_{"TLS test server", 16};
  std::thread thread_;
};

}  // namespace qh::testing
