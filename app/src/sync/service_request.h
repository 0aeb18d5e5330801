#pragma once

#include <expected>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/src/sync/sync_settings.h"
#include "net/src/http_client.h"

namespace qh::sync {

// Thrown when no HTTP client can be built: the work that needed it ends as a failed worker,
// which the waiting command reports with the worker-failure text.
class ClientUnavailable : public std::runtime_error {
 public:
  explicit ClientUnavailable(const std::string& reason)
      : std::runtime_error("failed to build the HTTP client: " + reason) {}
};

// A request to `url` that carries the session's access token.
net::Request bearer_request(net::Method method, std::string url, const std::string& access_token);

// `fields` posted as a form to the account service's token endpoint: the exchange of a sign-in's
// code and the refresh of a session alike.
net::Request token_request(const ServiceEndpoints& endpoints,
                           std::span<const net::FormField> fields);

// A request that failed with this text.
std::unexpected<std::string> fail(std::string_view text);

// "what (status text)": what a request the service answered with an error status failed with.
std::string with_status(std::string_view what, int status);

// Sends one request to the account or vault service on a new client. Transport, redirect,
// decoding and building failures come back as the client's own text.
std::expected<net::Response, std::string> send_to_service(const net::Request& request);

}  // namespace qh::sync
