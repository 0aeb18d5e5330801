#pragma once

#include <expected>
#include <stdexcept>
#include <string>

#include "net/src/http_client.h"

namespace qh::sync {

// Thrown when no HTTP client can be built: the work that needed it ends as a failed worker,
// which the waiting command reports with the worker-failure text.
class ClientUnavailable : public std::runtime_error {
 public:
  explicit ClientUnavailable(const std::string& reason)
      : std::runtime_error("failed to build the HTTP client: " + reason) {}
};

// Sends one request to the account or vault service on a new client. Transport, redirect,
// decoding and building failures come back as the client's own text.
std::expected<net::Response, std::string> send_to_service(const net::Request& request);

}  // namespace qh::sync
