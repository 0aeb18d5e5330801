#include "app/src/sync/service_request.h"

#include <utility>

#include "app/src/sync/account_service.h"
#include "net/src/status_text.h"

namespace qh::sync {

net::Request bearer_request(net::Method method, std::string url, const std::string& access_token) {
  net::Request request;
  request.method = method;
  request.url = std::move(url);
  request.bearer_token = access_token;
  return request;
}

net::Request token_request(const ServiceEndpoints& endpoints,
                           std::span<const net::FormField> fields) {
  net::Request request;
  request.method = net::Method::Post;
  request.url = endpoints.account_base_url + "/oauth/token";
  net::set_form_body(request, fields);
  return request;
}

std::unexpected<std::string> fail(std::string_view text) {
  return std::unexpected(std::string(text));
}

std::string with_status(std::string_view what, int status) {
  return std::string(what) + " (" + net::status_text(status) + ")";
}

std::expected<net::Response, std::string> send_to_service(const net::Request& request) {
  auto response = net::send(request);
  if (response) return std::move(*response);
  if (response.error().kind == net::Failure::Kind::Client) {
    throw ClientUnavailable(response.error().text);
  }
  return std::unexpected(std::move(response.error().text));
}

}  // namespace qh::sync
