#include "app/src/sync/service_request.h"

namespace qh::sync {

std::expected<net::Response, std::string> send_to_service(const net::Request& request) {
  auto response = net::send(request);
  if (response) return std::move(*response);
  if (response.error().kind == net::Failure::Kind::Client) {
    throw ClientUnavailable(response.error().text);
  }
  return std::unexpected(std::move(response.error().text));
}

}  // namespace qh::sync
