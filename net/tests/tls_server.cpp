#include "net/tests/tls_server.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace qh::testing {
namespace {

void require(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("TLS test server: ") + what);
}

// A self-signed certificate for 127.0.0.1, valid from an hour ago for a day.
X509* make_certificate(EVP_PKEY* key) {
  X509* cert = X509_new();
  require(cert != nullptr, "X509_new");
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  X509_set_issuer_name(cert, name);
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
  for (const auto& [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                                   std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    require(extension != nullptr, "extension");
    X509_add_ext(cert, extension, -1);
    X509_EXTENSION_free(extension);
  }
  require(X509_sign(cert, key, EVP_sha256()) > 0, "X509_sign");
  return cert;
}

}  // namespace

TlsServer::TlsServer(Handler handler) : handler_(std::move(handler)) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  require(key != nullptr, "key");
  X509* cert = make_certificate(key);

  certificate_file_ = (folder_.path() / "certificate.pem").string();
  FILE* file = std::fopen(certificate_file_.c_str(), "w");
  require(file && PEM_write_X509(file, cert) == 1, "PEM_write_X509");
  std::fclose(file);

  SSL_CTX* context = SSL_CTX_new(TLS_server_method());
  require(context && SSL_CTX_use_certificate(context, cert) == 1 &&
              SSL_CTX_use_PrivateKey(context, key) == 1,
          "SSL_CTX");
  context_ = context;
  X509_free(cert);
  EVP_PKEY_free(key);

  thread_ = std::thread([this] { acceptor_.accept_until_stopped([this](int fd) { answer(fd); }); });
}

TlsServer::~TlsServer() {
  acceptor_.stop();
  thread_.join();
  SSL_CTX_free(static_cast<SSL_CTX*>(context_));
}

std::string TlsServer::url(std::string_view target) const {
  return acceptor_.url("https", target);
}

std::vector<Received> TlsServer::received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

void TlsServer::answer(int fd) {
  // A client that refuses the certificate ends the handshake; nothing more is read then.
  timeval limit{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  SSL* ssl = SSL_new(static_cast<SSL_CTX*>(context_));
  SSL_set_fd(ssl, fd);
  if (SSL_accept(ssl) == 1) {
    std::string head;
    char chunk[4096];
    while (head.find("\r\n\r\n") == std::string::npos) {
      const int n = SSL_read(ssl, chunk, sizeof chunk);
      if (n <= 0) break;
      head.append(chunk, static_cast<std::size_t>(n));
    }
    if (const std::string_view target = request_target(head); !target.empty()) {
      {
        std::lock_guard lock(mutex_);
        Received& request = received_.emplace_back();
        // Up to the last header's line end, as the plain server keeps it; all of a cut head.
        const std::size_t end = head.find("\r\n\r\n");
        request.head = end == std::string::npos ? head : head.substr(0, end + 2);
        request.method = request.head.substr(0, request.head.find(' '));
        request.target = std::string(target);
      }
      const std::string reply = handler_(target);
      SSL_write(ssl, reply.data(), static_cast<int>(reply.size()));
      SSL_shutdown(ssl);
    }
  }
  SSL_free(ssl);
  ::close(fd);
}

}  // namespace qh::testing
